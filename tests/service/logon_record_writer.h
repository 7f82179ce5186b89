#pragma once

// Logon records for the tests, laid out as the logon component sends them: the tag, then the
// serial number, the slot (16 bits) and the SID and domain texts, each text after its 32-bit
// length, little-endian.

#include <cstdint>
#include <string_view>
#include <vector>

#include "service/logon_record.h"

namespace tv::service::test {

inline void PutInt32(std::vector<uint8_t>& out, int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(uint8_t(uint32_t(value) >> shift));
    }
}

inline void PutText(std::vector<uint8_t>& out, std::string_view text) {
    PutInt32(out, int32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

inline std::vector<uint8_t> ComposeLogonRecord(const LogonRecord& record) {
    std::vector<uint8_t> out(kLogonRecordTag.begin(), kLogonRecordTag.end());
    PutText(out, record.SerNr);
    out.push_back(uint8_t(uint16_t(record.SlotNo)));
    out.push_back(uint8_t(uint16_t(record.SlotNo) >> 8));
    PutText(out, record.szSid);
    PutText(out, record.szDomain);
    return out;
}

}  // namespace tv::service::test
