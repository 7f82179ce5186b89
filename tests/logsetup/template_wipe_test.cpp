// The manifest template's key, IV and text leave no copy in freed memory: while the manifest
// is built, every freed block is searched for them, those freed through operator delete (the
// settings' vectors, strings) and, through a wrapper of free(), those of ByteBuffer.

#include <gtest/gtest.h>

#include <string>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/byte_buffer.h"
#include "freed_memory_watch.h"
#include "logsetup/manifest_template.h"
#include "tests/support/test_machine.h"

namespace tv::logsetup {
namespace {

using contract::FreedMemoryWatch;
using contract::WipeForTest;

// The installation's LogTemplateKey and LogTemplateIv, with which the template is built.
constexpr char kKeyText[] = "2c8bf64712fb9835a40fe1777c646a2a148265cabd7650f4cb593a8f4b69bba7";
constexpr char kIvText[] = "4ddcc5492303d6086456caf0c9a02370";
constexpr std::string_view kKeyBytes =
    "\x2c\x8b\xf6\x47\x12\xfb\x98\x35\xa4\x0f\xe1\x77\x7c\x64\x6a\x2a"
    "\x14\x82\x65\xca\xbd\x76\x50\xf4\xcb\x59\x3a\x8f\x4b\x69\xbb\xa7";
constexpr std::string_view kIvBytes =
    "\x4d\xdc\xc5\x49\x23\x03\xd6\x08\x64\x56\xca\xf0\xc9\xa0\x23\x70";
// Template text around one of its places: the filled manifest holds the path there instead.
constexpr std::string_view kTemplateText = "resourceFileName=\"%s\"";
constexpr char kDllPath[] = "C:\\Program Files\\Vonel\\Tolvane2\\Logprov.dll";

void Assign(ByteBuffer& buffer, std::string_view bytes) {
    buffer.assign(uint32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
}

// Freed blocks holding the IV that a cipher leaves of its own when it is made from buffers its
// user wipes and decrypts once: the cipher keeps its IV, which is not its user's to wipe.
int CipherOwnIvCopies() {
    FreedMemoryWatch watch{kIvBytes};
    ByteBuffer key, iv, in, out;
    Assign(key, kKeyBytes);
    Assign(iv, kIvBytes);
    Assign(in, std::string(16, 'x'));
    {
        AesCbcCipher cipher(key, iv);
        cipher.crypt(1, in, out);
    }
    WipeForTest(key.data(), key.length());
    WipeForTest(iv.data(), iv.length());
    return watch.Hits();
}

class TemplateWipeTest : public testing::Test {
  protected:
    void SetUp() override {
        test::SetSetting("LogTemplateKey", kKeyText);
        test::SetSetting("LogTemplateIv", kIvText);
    }
};

TEST_F(TemplateWipeTest, KeyAndTemplateTextLeaveNoCopyInFreedMemory) {
    FreedMemoryWatch watch{kKeyBytes, kTemplateText};
    auto manifest = BuildManifest(kDllPath);
    ASSERT_TRUE(manifest);
    EXPECT_NE(manifest->find("resourceFileName=\"C:\\Program Files"), std::string::npos);
    manifest.reset();
    EXPECT_EQ(watch.Hits(), 0);
}

TEST_F(TemplateWipeTest, IvLeavesNoCopyBeyondTheCiphersOwn) {
    const int cipherCopies = CipherOwnIvCopies();
    FreedMemoryWatch watch{kIvBytes};
    ASSERT_TRUE(BuildManifest(kDllPath));
    EXPECT_LE(watch.Hits(), cipherCopies);
}

// The watch sees what it is meant to see, in both kinds of freed block.
TEST_F(TemplateWipeTest, WatchSeesUnwipedBlocksOfDeleteAndOfFree) {
    FreedMemoryWatch watch{kTemplateText};
    {
        std::string text;
        text.reserve(64);
        text.assign(kTemplateText);
    }
    EXPECT_EQ(watch.Hits(), 1);
    {
        ByteBuffer buffer;
        Assign(buffer, kTemplateText);
    }
    EXPECT_EQ(watch.Hits(), 2);
}

}  // namespace
}  // namespace tv::logsetup
