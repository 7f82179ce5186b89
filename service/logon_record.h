#pragma once

// The logon component's record: "ping", s32 S, SerNr[S], s16 SlotNo, s32 nLen, szSid[nLen],
// s32 D, szDomain[D], little-endian, no alignment, no terminators.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tv::service {

// The intake reads every datagram and notification file into a buffer of this size.
inline constexpr size_t kIntakeBufferBytes = 1024;
inline constexpr size_t kMaxSerialBytes = 15;
inline constexpr std::string_view kLogonRecordTag = "ping";

struct LogonRecord {
    std::string SerNr;
    int16_t SlotNo = 0;
    std::string szSid;
    std::string szDomain;
};

// The record in `bytes` (tag included; at most kIntakeBufferBytes). Fields beyond the bytes
// received read as zeros, as from the zero-filled receive buffer; each text ends at its length
// or its first zero byte and is taken from the ANSI code page. Nothing when a length is
// negative, the serial number is longer than kMaxSerialBytes, or a field would end beyond the
// first kIntakeBufferBytes bytes.
std::optional<LogonRecord> ParseLogonRecord(std::span<const uint8_t> bytes);

}  // namespace tv::service
