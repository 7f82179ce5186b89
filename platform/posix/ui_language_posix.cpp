#include "tv/platform/ui_language.h"

#include <charconv>

#include "machine/machine.h"

namespace tv::platform {
namespace {

constexpr uint16_t kEnglishUnitedStates = 0x0409;

}  // namespace

uint16_t UserDefaultUiLanguage() {
    auto text = machine::MachineProperty("ui_language");
    if (!text || text->size() != 4) {
        return kEnglishUnitedStates;
    }
    uint16_t language = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), language, 16);
    if (error != std::errc() || end != text->data() + text->size()) {
        return kEnglishUnitedStates;
    }
    return language;
}

}  // namespace tv::platform
