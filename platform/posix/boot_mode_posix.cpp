/*
 * Reads the machine property clean_boot as a leading decimal number; 0 when the property is
 * missing or does not begin with a digit.
 */
#include "tv/platform/boot_mode.h"

#include <charconv>

#include "machine/machine.h"

namespace tv::platform {

uint32_t CleanBootMode() {
    auto text = machine::MachineProperty("clean_boot");
    uint32_t mode = 0;
    if (!text ||
        std::from_chars(text->data(), text->data() + text->size(), mode).ec != std::errc()) {
        return 0;
    }
    return mode;
}

}  // namespace tv::platform
