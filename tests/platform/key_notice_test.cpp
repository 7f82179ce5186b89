/*
 * Checks end to end that the client-side peer seals each control word into a channel notice that a
 * reader can open. For each simulated Windows version the test starts a peer server for a fresh
 * session and opens the RDT channel under that version's name. It then sends three control words
 * with Control and decrypts the next channel message with ReadNotice, comparing the plaintext.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "core/channel/rdt_channel.h"
#include "core/crypto/aes_cbc_cipher.h"
#include "core/remote/wire.h"
#include "machine/device_notice.h"
#include "peer_server.h"
#include "tests/support/bounded_thread.h"
#include "tests/support/test_machine.h"
#include "tv/platform/virtual_channel.h"

namespace tv {
namespace {

// 64 hex digits, stored as the NoticeChannelKey setting and parsed by ReadNotice into the 32-byte
// AES key, so the peer and the reader use the same key.
constexpr char kNoticeKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

void Control(uint32_t session, std::string_view word) {
    ASSERT_TRUE(machine::SendClientPeerControl(session, word));
}

// Reads one notice as TvSignal2's reader does: header on Windows 8 and later, then u32, IV,
// s32 n and n bytes sealed with NoticeChannelKey.
std::string ReadNotice(platform::ChannelFile& file, uint32_t header) {
    uint8_t buffer[kAnswerReadSize];
    auto read = platform::ReadChannel(file, buffer, sizeof buffer, 2000);
    // A failed or timed-out read, or one shorter than the header, yields a marker string, so the
    // EXPECT_EQ fails with a readable value.
    if (read.outcome != platform::ChannelIoOutcome::Done || read.bytes < header) {
        return "<no notice>";
    }
    WireReader r(std::span<const uint8_t>(buffer + header, read.bytes - header));
    uint32_t ignored = 0;
    int32_t n = 0;
    std::span<const uint8_t> iv, cipherText;
    // The fields must appear in order; a negative length, or a length beyond the bytes read, gives
    // "<malformed>".
    if (!r.u32(ignored) || !r.bytes(16, iv) || !r.s32(n) || n < 0 ||
        !r.bytes(size_t(n), cipherText)) {
        return "<malformed>";
    }
    std::vector<uint8_t> keyBytes(32);
    // Two hex digits per byte: byte i comes from characters 2i and 2i+1 of kNoticeKey.
    for (size_t i = 0; i < 32; ++i) {
        keyBytes[i] = uint8_t(std::stoi(std::string(kNoticeKey + 2 * i, 2), nullptr, 16));
    }
    ByteBuffer key, ivBuffer, in, out;
    key.assign(32, keyBytes.data());
    ivBuffer.assign(16, iv.data());
    in.assign(uint32_t(cipherText.size()), cipherText.data());
    AesCbcCipher cipher(key, ivBuffer);
    if (!cipher.crypt(1, in, out)) {
        return "<undecryptable>";
    }
    return std::string(reinterpret_cast<const char*>(out.data()), out.length());
}

TEST(KeyNotices, PeerSealsTheThreeNoticesAsTheReaderReadsThem) {
    test::TestMachine();
    test::SetSetting("NoticeChannelKey", kNoticeKey);
    for (const char* version : {"10.0", "6.1"}) {
        SCOPED_TRACE(version);
        test::SetMachineProperty("windows_version", version);
        // Version "10.0" selects the "Tolvane2Evt" channel with a kChannelHeaderSize header on
        // each message; "6.1" selects "tolvnEv" with no header.
        const bool win8 = std::string(version) == "10.0";
        // Static, so each pass gets its own session number: 301, then 302 on the first run.
        static uint32_t next = 300;
        const uint32_t session = ++next;
        ::setenv("TV_SESSION", std::to_string(session).c_str(), 1);

        peer::PeerServer server(session, peer::PeerFault::None);
        ASSERT_TRUE(server.listen());
        test::BoundedThread serving([&] { server.run(); });

        RDTChannel channel(win8 ? "Tolvane2Evt" : "tolvnEv", nullptr, {4, 20, 2000});
        // Whatever open prints to standard output is captured and discarded.
        testing::internal::CaptureStdout();
        ASSERT_EQ(channel.open(), 1);
        testing::internal::GetCapturedStdout();
        const uint32_t header = win8 ? kChannelHeaderSize : 0;
        Control(session, "connected");
        EXPECT_EQ(ReadNotice(*channel.getHandle(), header), "connected");
        Control(session, "disconnected");
        EXPECT_EQ(ReadNotice(*channel.getHandle(), header), "disconnected");
        Control(session, "end");
        // "end" arrives as "RDTDisconnected" rather than as the word itself, and it also stops the
        // peer, which the Join below waits for.
        EXPECT_EQ(ReadNotice(*channel.getHandle(), header), "RDTDisconnected");
        serving.Join("the peer to stop on \"end\"");
    }
}

}  // namespace
}  // namespace tv
