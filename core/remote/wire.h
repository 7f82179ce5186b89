/*
 * Reads and writes little-endian integers and raw byte runs over a byte span. WireReader keeps an
 * offset that advances only on a successful read, and WireWriter appends to a growing vector that
 * the caller takes with result().
 */
#pragma once

// Little-endian fields of the remote token session's messages, read only within the bytes
// received.

#include <cstdint>
#include <span>
#include <vector>

namespace tv {

class WireReader {
  public:
    explicit WireReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // offset_ never passes the size, so the subtraction cannot wrap, and comparing against the
    // remainder avoids overflowing offset_ + n.
    bool has(size_t n) const { return n <= bytes_.size() - offset_; }
    size_t offset() const { return offset_; }

    // Each read fails (false) without moving when the field is not all there.
    bool u16(uint16_t& value) { return little(value); }
    // On failure raw stays 0 and is still stored, so a failed signed read sets value to 0, unlike
    // u16 and u32, which leave it untouched.
    bool s16(int16_t& value) {
        uint16_t raw = 0;
        bool ok = little(raw);
        value = int16_t(raw);
        return ok;
    }
    bool u32(uint32_t& value) { return little(value); }
    bool s32(int32_t& value) {
        uint32_t raw = 0;
        bool ok = little(raw);
        value = int32_t(raw);
        return ok;
    }
    bool s64(int64_t& value) {
        uint64_t raw = 0;
        bool ok = little(raw);
        value = int64_t(raw);
        return ok;
    }
    bool bytes(size_t n, std::span<const uint8_t>& out) {
        if (!has(n)) {
            return false;
        }
        // The span refers to the reader's own bytes; nothing is copied.
        out = bytes_.subspan(offset_, n);
        offset_ += n;
        return true;
    }

  private:
    template <typename T>
    bool little(T& value) {
        if (!has(sizeof(T))) {
            return false;
        }
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            // Byte i goes to bits 8i upward: the bytes 34 12 read as 0x1234.
            result |= T(bytes_[offset_ + i]) << (8 * i);
        }
        value = result;
        offset_ += sizeof(T);
        return true;
    }

    std::span<const uint8_t> bytes_;
    size_t offset_ = 0;
};

class WireWriter {
  public:
    WireWriter() { out_.reserve(kInitialCapacity); }

    void u16(uint16_t v) { little(v); }
    void s16(int16_t v) { little(uint16_t(v)); }
    void u32(uint32_t v) { little(v); }
    void s32(int32_t v) { little(uint32_t(v)); }
    void s64(int64_t v) { little(uint64_t(v)); }
    void bytes(std::span<const uint8_t> data) {
        for (uint8_t byte : data) {
            out_.push_back(byte);
        }
    }

    std::vector<uint8_t>& result() { return out_; }

  private:
    template <typename T>
    void little(T v) {
        for (size_t i = 0; i < sizeof(T); ++i) {
            // u32(0x01020304) appends 04 03 02 01; s16(-1) appends FF FF.
            out_.push_back(uint8_t(v >> (8 * i)));
        }
    }

    // Room for any message of the session at once.
    static constexpr size_t kInitialCapacity = 1608;
    std::vector<uint8_t> out_;
};

}  // namespace tv
