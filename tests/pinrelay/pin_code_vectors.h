// Known answers for the one-time code, made by pin_code_vectors.py beside this file;
// regenerate with
//   python3 tests/pinrelay/pin_code_vectors.py > tests/pinrelay/pin_code_vectors.h
#pragma once
// clang-format off

#include <cstdint>

namespace tv::pinrelay::vectors {

constexpr uint32_t kHostWord0 = 0x11111111;
constexpr uint32_t kHostWord1 = 0x22222222;
constexpr int32_t kSerial = 305419896;
constexpr int32_t kAccessCode = 7351;

// The PIN text, the time, the plain block's word 1 that the key receives, the code text.
struct CodeVector {
    const char* pin;
    int64_t time;
    uint32_t word1;
    const char* code;
};

constexpr CodeVector kCodes[] = {
    {"1234", 1712345678, 12346912u, "3989551263-2883862782\n"},
    {"0", 1700000000, 0u, "1026438478-877584534\n"},  // word 1 is t mod 100000000, here 0
    {"0", 1712345678, 12345678u, "3024464296-3469716123\n"},
    {"99999999", 1712345678, 112345677u, "430880135-3843808218\n"},  // word 1 at or above 100000000
    {"4000000000", 1799999999, 4099999999u, "731010788-1182274776\n"},  // word 1 at or above 100000000
    {"4294967000", 1712345678, 12345382u, "1952106921-3007554211\n"},  // the sum wraps modulo 2^32
    {"4294967295", 1799999999, 99999998u, "940097992-3650023231\n"},  // the sum wraps modulo 2^32
    {"12345678901", 1799999999, 99999998u, "940097992-3650023231\n"},  // over 32 bits: 4294967295
    {"12345678901", 1712345678, 12345677u, "1341242596-1922270054\n"},
    {"99999999999999999999999", 1712345678, 12345677u, "1341242596-1922270054\n"},
    {"   42", 1712345678, 12345720u, "625627746-4115459213\n"},  // leading blanks skipped
    {"42abc", 1712345678, 12345720u, "625627746-4115459213\n"},  // stops at the first non-digit
    {"0042", 1712345678, 12345720u, "625627746-4115459213\n"},
    {"5", 4294967303, 12u, "1554168722-3628124342\n"},  // only the low 32 bits of the time count
};

}  // namespace tv::pinrelay::vectors
