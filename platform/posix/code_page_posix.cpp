#include "tv/platform/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>

namespace tv::platform {
namespace {

constexpr char16_t kDefaultCharacter = u'\u30FB';

class Converter {
  public:
    Converter() : cd_(::iconv_open("UTF-16LE", "CP932")) {}
    ~Converter() {
        if (valid()) {
            ::iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

  private:
    iconv_t cd_;
};

// The first bytes of the code page's two-byte characters.
bool IsLeadOfPair(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0;
}

// Single bytes that Windows maps and iconv's table leaves out.
char16_t WindowsOnlyByte(uint8_t byte) {
    switch (byte) {
        case 0x80:
            return u'\u0080';
        case 0xA0:
            return u'\uF8F0';
        case 0xFD:
            return u'\uF8F1';
        case 0xFE:
            return u'\uF8F2';
        case 0xFF:
            return u'\uF8F3';
        default:
            return 0;
    }
}

}  // namespace

std::u16string ShiftJisToUtf16(std::string_view bytes, size_t maxUnits) {
    Converter converter;
    if (!converter.valid()) {
        return {};
    }
    std::u16string result;
    size_t at = 0;
    while (at < bytes.size()) {
        // One character per call, so that a byte without a character is found where it is;
        // it becomes the default character and the next byte starts afresh.
        char out[8];
        char* in = const_cast<char*>(bytes.data() + at);
        size_t inLeft = std::min<size_t>(bytes.size() - at, IsLeadOfPair(uint8_t(*in)) ? 2 : 1);
        const size_t taken = inLeft;
        char* outPtr = out;
        size_t outLeft = sizeof(out);
        if (::iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft) != size_t(-1)) {
            for (char* p = out; p + 1 < outPtr; p += 2) {
                result.push_back(char16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8));
            }
            at += taken;
        } else {
            const char16_t special = WindowsOnlyByte(uint8_t(bytes[at]));
            result.push_back(special != 0 ? special : kDefaultCharacter);
            ++at;
            ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
        }
        if (result.size() > maxUnits) {
            return {};
        }
    }
    return result;
}

}  // namespace tv::platform
