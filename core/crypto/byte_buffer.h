#pragma once

#include <cstdint>
#include <utility>

namespace tv {

// The owned, length-prefixed byte buffer in which the core passes keys, IVs, public key
// blobs, plain and cipher texts. Never copied as a whole: copy by assign(other.length(),
// other.data()).
class ByteBuffer {
  public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Replaces the content with n bytes from source (not read when n is 0). The new bytes are
    // made before the old ones are released, so assigning from the buffer's own bytes works
    // and a failed allocation leaves the old content in place. Returns false on that failure.
    bool assign(uint32_t n, const uint8_t* source);

    // Exchanges the contents; nothing is copied, so nothing can fail and no copy is left.
    void swap(ByteBuffer& other) noexcept {
        std::swap(length_, other.length_);
        std::swap(data_, other.data_);
    }

    uint32_t length() const { return length_; }
    const uint8_t* data() const { return data_; }
    uint8_t* data() { return data_; }

  private:
    uint32_t length_ = 0;
    uint8_t* data_ = nullptr;
};

}  // namespace tv
