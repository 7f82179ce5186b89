#pragma once

// The one-time code: PIN, time and the USB key in port 85 make an 8-byte block that the key
// enciphers, then XTEA under a host key of two stored words, the key's serial number and the
// key access code. The dialog reads the PIN, shows the outcome and nothing else.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv::pinrelay {

// The PIN as the dialog's field gives it: at most 31 single-byte characters. The text is
// wiped when the object goes.
class PinText {
  public:
    static constexpr size_t kChars = 32;  // buffer size, terminator included

    PinText() = default;
    explicit PinText(std::string_view text);
    ~PinText();
    PinText(const PinText&) = delete;
    PinText& operator=(const PinText&) = delete;

    char* buffer() { return text_; }
    std::string_view view() const;

  private:
    char text_[kChars] = {};
};

// The leading decimal number of the text as strtoul reads one in base 10: blanks skipped, an
// optional sign (a minus negates modulo 2^32), digits up to the first non-digit, a value above
// 4294967295 held at 4294967295.
uint32_t PinValue(std::string_view text);

// {t, PIN value + (t mod 100000000)}, modulo 2^32.
void MakePlainBlock(uint32_t t, uint32_t pinValue, uint32_t block[2]);

// "%u-%u\n" of the two words: at most 22 characters.
std::string FormatPinCode(const uint32_t block[2]);

// The longest code text: two ten-digit numbers, the hyphen and the line feed.
constexpr size_t kMaxCodeChars = 22;

// Host-key words 0 and 1, installation settings "PinRelayHostWord0" and "PinRelayHostWord1"
// (the party that verifies the codes holds the same); nothing when either is missing.
struct HostWords {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
};
std::optional<HostWords> LoadHostWords();

// The operations that a generation uses. The program passes PlatformPinSources(); tests pass
// their own key library and clock.
struct PinSources {
    int16_t (*keyInit)();
    int16_t (*keyRelease)();
    int16_t (*keyCount)(uint16_t port);
    int32_t (*keySerial)(int32_t code, uint16_t key, uint16_t port);
    int16_t (*keyEncipherBlock)(int32_t code, uint32_t block[2], uint16_t key, uint16_t port);
    std::optional<int32_t> (*accessCode)();
    std::optional<HostWords> (*hostWords)();
    int64_t (*unixTime)();
};
PinSources PlatformPinSources();

enum class PinOutcome {
    Generated,      // `code` holds the new code text
    EnterPin,       // empty PIN: the key library was not touched
    ConnectKey,     // no key, or key 1 has no usable serial number
    GenerateError,  // the key refused to encipher, or the installation lacks a setting
};

struct PinResult {
    PinOutcome outcome = PinOutcome::GenerateError;
    std::string code;
};

// One generation. `pin` is wiped before it returns, whatever the outcome; KeyRelease follows
// KeyInit on every path.
PinResult GeneratePinCode(PinText& pin, const PinSources& sources);

}  // namespace tv::pinrelay
