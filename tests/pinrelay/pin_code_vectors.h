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

struct CodeVector {
    const char* pin;
    int64_t time;
    const char* code;
};

constexpr CodeVector kCodes[] = {
    {"1234", 1712345678, "3989551263-2883862782\n"},
    {"0", 1700000000, "1026438478-877584534\n"},
    {"4294967000", 1712345678, "1952106921-3007554211\n"},
    {"12345678901", 1799999999, "940097992-3650023231\n"},
};

}  // namespace tv::pinrelay::vectors
