/*
 * Tests ParseLogonRecord on records from the shared composer and on bytes edited in place. The
 * layout is a 4-byte tag, a 32-bit serial length and the serial, a 16-bit slot, then the SID and
 * the domain, each after its 32-bit length, all little-endian. Bytes missing at the end read as
 * zero, and each text ends at its first zero byte. A length outside its limit drops the whole
 * record, and a record may fill the intake buffer exactly.
 */
#include "service/logon_record.h"
#include "tests/service/logon_record_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tv::service {
namespace {

using test::ComposeLogonRecord;

// Writes the tag and the serial length but no serial bytes, so a test can append a serial of its
// choosing.
std::vector<uint8_t> Header(int32_t serialLength) {
    std::vector<uint8_t> bytes{'p', 'i', 'n', 'g'};
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(uint8_t(uint32_t(serialLength) >> shift));
    }
    return bytes;
}

// Overwrites four bytes at offset with a little-endian value. The vector must already reach offset
// + 4.
void PutInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    }
}

TEST(LogonRecord, RoundTrip) {
    const LogonRecord sent{"123456789012345", -1, "S-1-5-21-1-2-3-1001", "VONEL"};
    auto parsed = ParseLogonRecord(ComposeLogonRecord(sent));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->SerNr, sent.SerNr);
    EXPECT_EQ(parsed->SlotNo, -1);
    EXPECT_EQ(parsed->szSid, sent.szSid);
    EXPECT_EQ(parsed->szDomain, sent.szDomain);
}

TEST(LogonRecord, MissingFieldsReadAsZero) {
    // A bare tag: lengths 0, slot 0, empty texts.
    auto bare = ParseLogonRecord(std::vector<uint8_t>{'p', 'i', 'n', 'g'});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->SerNr, "");
    EXPECT_EQ(bare->SlotNo, 0);
    EXPECT_EQ(bare->szSid, "");

    // A SID that claims more bytes than were sent ends at the first (zero) byte missing.
    auto bytes = ComposeLogonRecord({"42", 3, "S-1-5-21", ""});
    // This removes the domain's 4-byte length and the last 3 SID bytes "-21". The SID length still
    // claims 8 bytes, but only 5 remain.
    bytes.resize(bytes.size() - 4 - 3);
    auto cut = ParseLogonRecord(bytes);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->szSid, "S-1-5");
    EXPECT_EQ(cut->szDomain, "");
}

TEST(LogonRecord, TextsEndAtTheirFirstZeroByte) {
    auto bytes = ComposeLogonRecord({"12345", 1, "S-1-5-18", "DOM"});
    // Offset 8 is the first serial byte, after the tag and the serial length. Zeroing the third
    // byte makes "12345" read as "12", while the slot is still read at its fixed place.
    bytes[8 + 2] = 0;
    auto parsed = ParseLogonRecord(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->SerNr, "12");
    EXPECT_EQ(parsed->SlotNo, 1);
}

TEST(LogonRecord, LengthsOutsideTheLimitsDropTheRecord) {
    const auto good = ComposeLogonRecord({"1234", 2, "S-1-5-21-9", "VONEL"});
    // With serial "1234": sidAt = 4 tag + 4 length + 4 serial + 2 slot = 14, and domainAt = 14 + 4
    // + 10 SID bytes = 28.
    const size_t serialAt = 4;
    const size_t sidAt = 8 + 4 + 2;
    const size_t domainAt = sidAt + 4 + 10;
    struct Case {
        const char* name;
        size_t offset;
        int32_t value;
    };
    // The last case sets the domain length to 1024 - 32 + 1 = 993, so the record would end one
    // byte past 1024.
    const Case cases[] = {
        {"negative serial", serialAt, -1},
        {"serial of 16 bytes", serialAt, 16},
        {"huge serial", serialAt, 0x7FFFFFFF},
        {"negative SID", sidAt, -5},
        {"SID past 1024 bytes", sidAt, 1024},
        {"most negative domain", domainAt, int32_t(0x80000000u)},
        {"domain past 1024 bytes", domainAt, 1024 - int32_t(domainAt + 4) + 1},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        PutInt32(bytes, c.offset, c.value);
        EXPECT_FALSE(ParseLogonRecord(bytes)) << c.name;
    }
}

TEST(LogonRecord, FillsTheBufferExactly) {
    // 18 + 15 + nLen + D = 1024.
    const std::string sid(1024 - 18 - 15 - 10, 'S');
    auto bytes = ComposeLogonRecord({"123456789012345", 7, sid, "ABCDEFGHIJ"});
    ASSERT_EQ(bytes.size(), kIntakeBufferBytes);
    auto parsed = ParseLogonRecord(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->szDomain, "ABCDEFGHIJ");
    EXPECT_EQ(parsed->szSid.size(), sid.size());
}

TEST(LogonRecord, SerialOf15BytesIsTakenWhole) {
    // A 15-byte serial with nothing after it: the longest serial allowed is taken whole, and the
    // slot and both texts are missing.
    auto bytes = Header(15);
    const char serial[] = "987654321098765";
    bytes.insert(bytes.end(), serial, serial + 15);
    auto parsed = ParseLogonRecord(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->SerNr, serial);
}

}  // namespace
}  // namespace tv::service
