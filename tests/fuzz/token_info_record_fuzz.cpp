/*
 * Hands arbitrary fuzzer bytes to ParseTokenInfoRecord and ignores the result.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/remote/token_info_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tv::ParseTokenInfoRecord(std::span(data, size));
    return 0;
}
