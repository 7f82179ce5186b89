/*
 * Checks the keystrokes KeyInStrokes makes to type a code into a field; Keys prints each stroke as
 * its virtual key in hex, v for down or ^ for up, and the pause after it in ms.
 */
#include "pinrelay/key_in.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::pinrelay {
namespace {

std::string Keys(const std::vector<KeyStroke>& strokes) {
    std::string text;
    for (const auto& s : strokes) {
        char one[16];
        std::snprintf(one, sizeof one, "%02X%c%u ", unsigned(s.virtualKey), s.up ? '^' : 'v',
                      unsigned(s.pauseAfterMs));
        text += one;
    }
    return text;
}

TEST(KeyIn, StrokesOfTheCodeField) {
    struct Case {
        const char* text;
        const char* strokes;  // virtual key, down v / up ^, pause after it
    };
    // For "12-9\n" each character is pressed and released, with 25 ms after both strokes; Enter
    // then closes the sequence, its release with no pause.
    const Case cases[] = {
        {"", "0Dv25 0D^0 "},  // before any code: Enter alone
        {"12-9\n", "31v25 31^25 32v25 32^25 6Dv25 6D^25 39v25 39^25 0Av25 0A^25 0Dv25 0D^0 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Keys(KeyInStrokes(c.text)), c.strokes) << c.text;
    }
}

}  // namespace
}  // namespace tv::pinrelay
