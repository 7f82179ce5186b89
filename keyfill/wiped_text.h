#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/crypto/secure_wipe.h"

namespace tv {

// Text that holds a secret (a slot's text, a PIN): zeroed before its memory is freed. Neither
// copied nor moved, so no copy is left behind unwiped.
class WipedText {
  public:
    WipedText() = default;
    explicit WipedText(std::string_view text) : text_(text) {}
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    ~WipedText() { Wipe(); }

    std::string_view view() const { return text_; }
    // Zeroes the text and empties it. The text never grows, so no earlier buffer holds it.
    void Wipe() {
        SecureWipe(reinterpret_cast<uint8_t*>(text_.data()), uint32_t(text_.size()));
        text_.clear();
    }

  private:
    std::string text_;
};

}  // namespace tv
