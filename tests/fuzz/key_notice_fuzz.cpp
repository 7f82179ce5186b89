// A read of TvSignal2's key-notice channel. Input: one byte choosing the channel header (odd:
// 8 bytes, Windows 8 and later; even: none), then the bytes read. The notice is opened under a
// fixed key; whatever the length field says, only the bytes read are touched.

#include <cstdio>
#include <cstdlib>

#include "signal/key_notice.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every notice that does not decrypt prints the cipher's trace; the fuzzer reports on stderr.
    [[maybe_unused]] static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    if (size < 1) {
        return 0;
    }
    static tv::ByteBuffer key;
    if (key.length() == 0) {
        uint8_t bytes[tv::kNoticeKeySize];
        for (size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = uint8_t(0xA0 + i);
        }
        key.assign(sizeof bytes, bytes);
    }
    const size_t header = (data[0] & 1) != 0 ? 8 : 0;
    const std::span<const uint8_t> read(data + 1, size - 1);
    auto notice = tv::LocateKeyNotice(read, header);
    if (notice) {
        Check(notice->iv.data() == read.data() + header + 4 && notice->iv.size() == 16);
        Check(notice->cipherText.data() == read.data() + header + 24);
        Check(header + 24 + notice->cipherText.size() <= read.size());
        tv::OpenKeyNotice(*notice, key);
    }
    tv::ClassifyPlaintext(read);
    return 0;
}
