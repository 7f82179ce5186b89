/*
 * Parses a logon record into its serial, slot, SID and domain fields. RecordReader copies the
 * datagram into a zero-filled buffer of the intake's size and reads little-endian integers and
 * length-prefixed texts from it in order. A read that would end beyond the buffer fails the whole
 * record.
 */
#include "service/logon_record.h"

#include <algorithm>
#include <array>

#include "tv/platform/ansi_text.h"

namespace tv::service {
namespace {

// Reads fields in order from the zero-filled intake buffer; a field that would end beyond it
// fails the whole record.
class RecordReader {
  public:
    explicit RecordReader(std::span<const uint8_t> bytes) {
        // A datagram shorter than the buffer leaves the rest zero, so reads past its end give
        // zeros and empty texts rather than a failure.
        std::copy_n(bytes.begin(), std::min(bytes.size(), buffer_.size()), buffer_.begin());
    }

    std::optional<int32_t> Int32() {
        auto bytes = Take(4);
        if (!bytes) {
            return std::nullopt;
        }
        const uint8_t* b = *bytes;
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                       uint32_t(b[3]) << 24);
    }

    std::optional<int16_t> Int16() {
        auto bytes = Take(2);
        if (!bytes) {
            return std::nullopt;
        }
        const uint8_t* b = *bytes;
        // An example of the little-endian read: the bytes 0x34 0x12 give 0x1234.
        return int16_t(uint16_t(b[0] | b[1] << 8));
    }

    // `length` bytes, cut at the first zero byte; the component writes its texts in the ANSI
    // code page.
    std::optional<std::string> Text(int32_t length) {
        // A negative length read from the record fails the field instead of becoming a huge size.
        if (length < 0) {
            return std::nullopt;
        }
        auto bytes = Take(size_t(length));
        if (!bytes) {
            return std::nullopt;
        }
        const auto* begin = reinterpret_cast<const char*>(*bytes);
        // The text stops at the first zero within `length` bytes, so a length of 8 over "ABC"
        // followed by zeros gives "ABC".
        return platform::AnsiToUtf8(
            std::string_view(begin, std::find(begin, begin + length, '\0')));
    }

  private:
    std::optional<const uint8_t*> Take(size_t size) {
        // Compared against the space left, so a large size cannot wrap around when added to the
        // offset.
        if (size > buffer_.size() - offset_) {
            return std::nullopt;
        }
        const uint8_t* start = buffer_.data() + offset_;
        offset_ += size;
        return start;
    }

    std::array<uint8_t, kIntakeBufferBytes> buffer_{};
    size_t offset_ = 0;
};

}  // namespace

std::optional<LogonRecord> ParseLogonRecord(std::span<const uint8_t> bytes) {
    RecordReader reader(bytes);
    // The first four bytes hold the tag, which HandleDatagram has already matched, so only the
    // read itself is checked here.
    if (!reader.Int32()) {
        return std::nullopt;
    }
    auto serialLength = reader.Int32();
    // The serial has a tighter limit. The SID and domain lengths are bounded only by the space
    // left in the buffer.
    if (!serialLength || *serialLength > int32_t(kMaxSerialBytes)) {
        return std::nullopt;
    }
    // The serial, 2-byte slot, SID length, SID, domain length and domain follow in that order.
    // With an 8-byte serial, the slot sits at bytes 16 and 17 and the SID length at bytes 18 to
    // 21.
    auto serial = reader.Text(*serialLength);
    auto slot = reader.Int16();
    if (!serial || !slot) {
        return std::nullopt;
    }
    auto sidLength = reader.Int32();
    // Each later field is read only when the one before it succeeded, so one failure leaves
    // `domain` empty and drops the record.
    auto sid = sidLength ? reader.Text(*sidLength) : std::nullopt;
    auto domainLength = sid ? reader.Int32() : std::nullopt;
    auto domain = domainLength ? reader.Text(*domainLength) : std::nullopt;
    if (!domain) {
        return std::nullopt;
    }
    return LogonRecord{std::move(*serial), *slot, std::move(*sid), std::move(*domain)};
}

}  // namespace tv::service
