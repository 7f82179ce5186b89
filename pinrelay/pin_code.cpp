/*
 * Turns an entered PIN into a one-time code using the USB key and two host words. Generate opens
 * the key library and checks that a key is present, then loads the access code and host words and
 * reads the key's serial. It builds a block from the current time and the PIN value, enciphers it
 * on the key, then enciphers it again with XTEA under a host key, and formats the result as two
 * decimal numbers. Every outside call goes through PinSources. WipedOnExit zeroes each secret
 * local on every return, and GeneratePinCode wipes the PIN buffer after each call.
 */
#include "pinrelay/pin_code.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/crypto/secure_wipe.h"
#include "core/crypto/xtea.h"
#include "core/key/key_access_code.h"
#include "core/key/usb_key_access.h"
#include "core/session/leading_decimal.h"
#include "tv/platform/clock.h"
#include "tv/platform/installation_settings.h"
#include "tv/platform/usb_key.h"

namespace tv::pinrelay {
namespace {

constexpr uint32_t kTimeModulus = 100000000;
constexpr uint16_t kFirstKey = 1;

// Zeroes a secret held in a plain object on every way out.
template <typename T>
class WipedOnExit {
  public:
    explicit WipedOnExit(T& value) : value_(value) {}
    // Wipes sizeof the referred object as a whole: the entire optional for code and words, and 8
    // bytes for the two-word block.
    ~WipedOnExit() { SecureWipe(reinterpret_cast<uint8_t*>(&value_), uint32_t(sizeof value_)); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

  private:
    T& value_;
};

// KeyRelease once KeyInit has run, on every way out.
class KeyLibrarySession {
  public:
    explicit KeyLibrarySession(const PinSources& sources) : sources_(sources) {
        // Because KeyInit runs in the constructor and KeyRelease in the destructor, every return
        // from Generate releases the library, including the early ConnectKey return.
        sources_.keyInit();
    }
    ~KeyLibrarySession() { sources_.keyRelease(); }
    KeyLibrarySession(const KeyLibrarySession&) = delete;
    KeyLibrarySession& operator=(const KeyLibrarySession&) = delete;

  private:
    const PinSources& sources_;
};

PinResult Outcome(PinOutcome outcome) {
    return PinResult{outcome, {}};
}

PinResult Generate(std::string_view pin, const PinSources& sources) {
    KeyLibrarySession session(sources);
    if (sources.keyCount(kUsbKeyPort) <= 0) {
        return Outcome(PinOutcome::ConnectKey);
    }
    auto code = sources.accessCode();
    auto words = sources.hostWords();
    // The wipers are set up before the null check, so a partly loaded secret is still zeroed on
    // the GenerateError path.
    WipedOnExit codeWiped(code);
    WipedOnExit wordsWiped(words);
    if (!code || !words) {
        return Outcome(PinOutcome::GenerateError);
    }
    const int32_t serial = sources.keySerial(*code, kFirstKey, kUsbKeyPort);
    if (serial <= 0) {
        return Outcome(PinOutcome::ConnectKey);
    }
    const uint32_t t = uint32_t(sources.unixTime());
    uint32_t block[2];
    {
        uint32_t pinValue = PinValue(pin);
        WipedOnExit pinWiped(pinValue);
        MakePlainBlock(t, pinValue, block);
    }
    WipedOnExit blockWiped(block);
    if (sources.keyEncipherBlock(*code, block, kFirstKey, kUsbKeyPort) <= 0) {
        return Outcome(PinOutcome::GenerateError);
    }
    // The host key is made of the two host words, the key's serial and the access code.
    uint32_t hostKey[4] = {words->word0, words->word1, uint32_t(serial), uint32_t(*code)};
    WipedOnExit hostKeyWiped(hostKey);
    XteaEncipher(block, hostKey);
    return PinResult{PinOutcome::Generated, FormatPinCode(block)};
}

}  // namespace

PinText::PinText(std::string_view text) {
    // Copies at most kChars-1 bytes. view measures with strnlen up to the same bound.
    const size_t n = std::min(text.size(), kChars - 1);
    std::memcpy(text_, text.data(), n);
}

PinText::~PinText() {
    SecureWipe(reinterpret_cast<uint8_t*>(text_), uint32_t(kChars));
}

std::string_view PinText::view() const {
    return std::string_view(text_, strnlen(text_, kChars - 1));
}

uint32_t PinValue(std::string_view text) {
    constexpr uint64_t kMax = 4294967295u;
    const LeadingDecimal number = ReadLeadingDecimal(text);
    // A magnitude above 4294967295 is clamped to that maximum. A negative value wraps modulo 2^32,
    // so "-1" gives 4294967295.
    if (number.magnitude > kMax) {
        return uint32_t(kMax);
    }
    const uint32_t value = uint32_t(number.magnitude);
    return number.negative ? 0u - value : value;
}

void MakePlainBlock(uint32_t t, uint32_t pinValue, uint32_t block[2]) {
    block[0] = t;
    // For example, t = 1712345678 and PIN 1234 give block[1] = 1234 + 12345678 = 12346912, with
    // the addition wrapping modulo 2^32.
    block[1] = pinValue + t % kTimeModulus;
}

std::string FormatPinCode(const uint32_t block[2]) {
    char text[32];
    // Two values of up to 10 digits each, plus "-" and the line feed, come to at most 22
    // characters, which fits in 32. The line feed is keyed in like any other character.
    const int n =
        std::snprintf(text, sizeof text, "%u-%u\n", unsigned(block[0]), unsigned(block[1]));
    return std::string(text, size_t(n));
}

std::optional<HostWords> LoadHostWords() {
    auto word0 = platform::ReadSettingNumber("PinRelayHostWord0");
    auto word1 = platform::ReadSettingNumber("PinRelayHostWord1");
    // Both host words are required; if either setting is missing, there are no host words at all.
    if (!word0 || !word1) {
        return std::nullopt;
    }
    return HostWords{*word0, *word1};
}

PinSources PlatformPinSources() {
    return PinSources{
        &platform::KeyInit,   &platform::KeyRelease,       &platform::KeyCount,
        &platform::KeySerial, &platform::KeyEncipherBlock, &LoadKeyAccessCode,
        &LoadHostWords,       &platform::UnixTimeSeconds,
    };
}

PinResult GeneratePinCode(PinText& pin, const PinSources& sources) {
    PinResult result =
        pin.view().empty() ? Outcome(PinOutcome::EnterPin) : Generate(pin.view(), sources);
    // The PIN buffer is wiped whatever the outcome, including EnterPin and every error.
    SecureWipe(reinterpret_cast<uint8_t*>(pin.buffer()), uint32_t(PinText::kChars));
    return result;
}

}  // namespace tv::pinrelay
