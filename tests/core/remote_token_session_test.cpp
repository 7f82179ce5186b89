/*
 * Exercises RemoteTokenSession against a peer::PeerServer that acts as the client-side peer of the
 * channel on its own thread, with two simulated keys in the client key store of each test's
 * session. The tests cover appLogin for both exchange-mutex owners, login failures injected
 * through PeerFault, and the key commands once logged in. They also check that no command is sent
 * before login, that failed or malformed replies are rejected, and what happens when the peer goes
 * silent. Further tests check that sealed requests are fresh and padded and open a reply built
 * from fixed interop vectors. Captured stdout traces pin down which steps ran and in what order.
 */
#include "core/remote/remote_token_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <optional>

#include "core/key/key_memory_map.h"
#include "core/remote/key_command_wire.h"
#include "core/remote/sealed_envelope_wire.h"
#include "machine/key_store.h"
#include "peer_server.h"
#include "tests/interop/wire_vectors.h"
#include "tests/support/bounded_thread.h"
#include "tests/support/exchange_mutex_free.h"
#include "tests/support/test_machine.h"

namespace tv {
namespace {

using peer::PeerFault;

// Four open attempts 20 ms apart and a 2000 ms reply wait.
constexpr ChannelTimings kQuick{4, 20, 2000};
constexpr uint32_t kSerial = 0x00C0FFEE;

// Builds a key with the given serial: the serial as the second cipher-key word, memory word i set
// to 3i + 1 so reads can be checked, the credential words zeroed when blank, and a fixed identity
// word.
standin::SimulatedKey ClientKey(uint32_t serial, bool blank) {
    standin::SimulatedKey key;
    key.serial = serial;
    key.cipherKey[0] = 0x11111111;
    key.cipherKey[1] = serial;
    key.cipherKey[2] = 0x33333333;
    key.cipherKey[3] = 0x44444444;
    for (uint32_t i = 0; i < key.memory.size(); ++i) {
        key.memory[i] = i * 3 + 1;
    }
    if (blank) {
        std::fill_n(key.memory.begin() + kCredentialWord, kCredentialWords, 0u);
    }
    key.memory[kIdentityWord] = 0x00315654;  // "TV1"
    return key;
}

// The client-side peer of a session of its own, serving on a thread.
class RemoteSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::TestMachine();
        test::SetSetting("AppLoginKey", "000102030405060708090a0b0c0d0e0f");
        test::SetMachineProperty("windows_version", "10.0");
        // Counts up from 201 across the tests of this program.
        static uint32_t next = 200;
        session_ = ++next;
        ::setenv("TV_SESSION", std::to_string(session_).c_str(), 1);
        // Two keys for this session, plugged in order: kSerial, then kSerial + 1 blank.
        auto keys = machine::KeyStore::Client(session_);
        keys.plug(ClientKey(kSerial, false));
        keys.plug(ClientKey(kSerial + 1, true));
    }
    // Also called inside tests between cases, each time followed by resetting server_, so the
    // final call finds no server and does nothing.
    void TearDown() override {
        if (server_) {
            server_->stop();
            thread_->Join("the client-side peer to stop");
        }
    }
    // A failed ASSERT here returns only from this helper, not from the test.
    void StartPeer(PeerFault fault = PeerFault::None) {
        server_ = std::make_unique<peer::PeerServer>(session_, fault);
        ASSERT_TRUE(server_->listen());
        thread_.emplace([this] { server_->run(); });
    }
    // A session logged in with the peer.
    std::unique_ptr<RemoteTokenSession> LoggedIn(PeerFault fault = PeerFault::None,
                                                 ChannelTimings timings = kQuick) {
        StartPeer(fault);
        auto session = std::make_unique<RemoteTokenSession>(ExchangeMutexOwner::Channel, timings);
        testing::internal::CaptureStdout();
        int result = session->appLogin();
        // The login trace is read and dropped, so tests compare only their own output.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 1);
        return session;
    }

    uint32_t session_ = 0;
    std::unique_ptr<peer::PeerServer> server_;
    std::optional<test::BoundedThread> thread_;
};

TEST_F(RemoteSessionTest, AppLoginEstablishesTheSession) {
    StartPeer();
    // Both owners log in the same way and print the same trace.
    for (auto owner : {ExchangeMutexOwner::Channel, ExchangeMutexOwner::Session}) {
        RemoteTokenSession session(owner, kQuick);
        testing::internal::CaptureStdout();
        EXPECT_EQ(session.appLogin(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "appLogin\nm_pubkey len = 140\ngetResponse Read ok\n");
        // A nonzero session id marks a successful login.
        EXPECT_NE(session.sessionId(), 0u);
    }
}

TEST_F(RemoteSessionTest, RefusedOrUnprovenLoginsFail) {
    struct Case {
        PeerFault fault;
        const char* trace;
    };
    // Each fault fails the login with its own trace; the silent peer never reaches Read ok, so its
    // expected head lacks that line.
    const Case cases[] = {
        {PeerFault::RefuseLogin, "connstatus ! 0 -1"},
        {PeerFault::PlainEcho, "plaindata is not encrypted ok\n"},
        {PeerFault::ZeroSession, "dwSessionID == 0\n"},
        {PeerFault::LyingKeyLength, ""},
        {PeerFault::Silent,
         " getResponse WaitForSingleObject != WAIT_OBJECT_0 WAIT_TIMEOUT\n"
         "getResponse returned FALSE;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        StartPeer(c.fault);
        // A 300 ms reply wait keeps the silent case short.
        RemoteTokenSession session(ExchangeMutexOwner::Channel, {4, 20, 300});
        testing::internal::CaptureStdout();
        EXPECT_EQ(session.appLogin(), 0);
        std::string out = testing::internal::GetCapturedStdout();
        std::string head = "appLogin\nm_pubkey len = 140\n";
        if (c.fault != PeerFault::Silent) {
            head += "getResponse Read ok\n";
        }
        EXPECT_EQ(out, head + c.trace);
        EXPECT_EQ(session.sessionId(), 0u);
        // Stops this case's peer before the next StartPeer; the reset keeps the fixture's own
        // TearDown from stopping it again.
        TearDown();
        server_.reset();
    }
}

TEST_F(RemoteSessionTest, NoPeerNoLogin) {
    RemoteTokenSession session(ExchangeMutexOwner::Channel, kQuick);
    testing::internal::CaptureStdout();
    EXPECT_EQ(session.appLogin(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // rfind at 0 matches only this prefix; the rest of the retry trace is not compared.
    EXPECT_EQ(out.rfind("appLogin\nm_pubkey len = 140\nOpenDynamicChannel Channel Open Error\n", 0),
              0u);
    EXPECT_EQ(session.sessionId(), 0u);
}

// TvWarden2 takes the channel before it says anything.
TEST_F(RemoteSessionTest, NoPeerNoLoginSessionMutexOpensFirst) {
    RemoteTokenSession session(ExchangeMutexOwner::Session, kQuick);
    testing::internal::CaptureStdout();
    EXPECT_EQ(session.appLogin(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "OpenDynamicChannel Channel Open Error\n"
              "OpenDynamicChannel Channel Open Error\n"
              "OpenDynamicChannel Channel Open Error\n"
              "OpenDynamicChannel Channel Open Error\n"
              "RDTChannel::open OpenDynamicChannel error\n");
    EXPECT_EQ(session.sessionId(), 0u);
    // The failed open also leaves the mutex free.
    EXPECT_TRUE(test::ExchangeMutexFree());
}

// Without a session id, no command opens the channel: each returns 0, nothing is traced and the
// words stay as they were.
TEST_F(RemoteSessionTest, CommandsBeforeLoginAreNotSent) {
    StartPeer();
    RemoteTokenSession session(ExchangeMutexOwner::Channel, kQuick);
    uint32_t words[2] = {5, 6};
    TokenInfoRecord record;
    testing::internal::CaptureStdout();
    EXPECT_EQ(session.getTokenCount(0), 0);
    EXPECT_EQ(session.getTokenInfo(0, record), 0);
    EXPECT_EQ(session.readFields(kSerial, kPinMaxWord, words, 2), 0);
    EXPECT_EQ(session.writeFields(kSerial, kPinMaxWord, words, 2), 0);
    EXPECT_EQ(session.decipherOnKey(kSerial, words, 2), 0);
    EXPECT_EQ(session.release(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing went over the channel";
    EXPECT_EQ(words[0], 5u);
}

TEST_F(RemoteSessionTest, KeyCommandsEndToEnd) {
    auto session = LoggedIn();
    // Counts both plugged keys.
    EXPECT_EQ(session->getTokenCount(0), 2);

    TokenInfoRecord first, second, none;
    ASSERT_EQ(session->getTokenInfo(0, first), 1);
    ASSERT_EQ(session->getTokenInfo(1, second), 1);
    EXPECT_EQ(first.serial, kSerial);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.blank, 0);
    EXPECT_EQ(second.serial, kSerial + 1);
    EXPECT_EQ(second.blank, 1);
    EXPECT_EQ(session->getTokenInfo(2, none), 0) << "no third key";

    std::vector<uint32_t> slot(kSlotWords, 0);
    // Memory word n holds 3n + 1, so the slot's first word reads SlotWord(1) × 3 + 1.
    ASSERT_EQ(session->readFields(kSerial, SlotWord(1), slot.data(), kSlotWords), kSlotWords);
    EXPECT_EQ(slot[0], SlotWord(1) * 3u + 1);

    const uint32_t counter[2] = {0xDEADBEEF, 0x12345678};
    // Two words are written, then read back unchanged.
    EXPECT_EQ(session->writeFields(kSerial, kPinCounterWord, counter, 2), 2);
    uint32_t back[2] = {};
    ASSERT_EQ(session->readFields(kSerial, kPinCounterWord, back, 2), 2);
    EXPECT_EQ(back[0], counter[0]);
    EXPECT_EQ(back[1], counter[1]);

    std::vector<uint32_t> words(48), expected(48);
    for (uint32_t i = 0; i < 48; ++i) {
        words[i] = expected[i] = 0x1000 + i;
    }
    // The expected words are the 24 two-word blocks of the 48 words, each deciphered directly with
    // the store's key 1.
    auto key = machine::KeyStore::Client(session_).key(1);
    for (size_t i = 0; i < 48; i += 2) {
        standin::DecipherOnKey(*key, &expected[i]);
    }
    EXPECT_EQ(session->decipherOnKey(kSerial, words.data(), 48), 1);
    EXPECT_EQ(words, expected);

    EXPECT_EQ(session->release(), 1);
}

TEST_F(RemoteSessionTest, ReadWhoseCountDiffersLeavesTheWords) {
    auto session = LoggedIn();
    uint32_t words[2] = {7, 8};
    // Only word 1024 exists of the two asked for.
    EXPECT_EQ(session->readFields(kSerial, kKeyMemoryEnd - 1, words, 2), 1);
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(words[1], 8u);
    EXPECT_EQ(session->decipherOnKey(0xBADBAD, words, 2), 0) << "unknown key";
    EXPECT_EQ(words[0], 7u);
}

TEST_F(RemoteSessionTest, FailedAndMalformedRepliesFail) {
    for (auto fault : {PeerFault::FailStatus, PeerFault::LyingLength, PeerFault::ShortPlaintext}) {
        SCOPED_TRACE(int(fault));
        auto session = LoggedIn(fault);
        uint32_t words[2] = {7, 8};
        // The starting values show that a failed getTokenInfo leaves the record as it was.
        TokenInfoRecord record{1, 1, 1};
        EXPECT_EQ(session->getTokenInfo(0, record), 0);
        EXPECT_EQ(record.serial, 1u);
        // A reply that arrives but is failed or malformed makes readFields and decipherOnKey
        // return -1, unlike the 0 of a command never sent.
        EXPECT_EQ(session->readFields(kSerial, kPinMaxWord, words, 2), -1);
        EXPECT_EQ(session->decipherOnKey(kSerial, words, 2), -1);
        EXPECT_EQ(words[0], 7u);
        EXPECT_EQ(words[1], 8u);
        if (fault != PeerFault::ShortPlaintext) {
            EXPECT_EQ(session->getTokenCount(0), 0);
            EXPECT_EQ(session->writeFields(kSerial, kPinMaxWord, words, 2), -1);
        }
        // release fails only on a FailStatus reply; the length faults leave it succeeding.
        EXPECT_EQ(session->release(), fault == PeerFault::FailStatus ? 0 : 1);
        TearDown();
        server_.reset();
    }
}

TEST_F(RemoteSessionTest, SilentPeerAfterLoginAndTheChannelGone) {
    auto session = LoggedIn();
    TearDown();
    server_.reset();
    uint32_t words[2] = {7, 8};
    testing::internal::CaptureStdout();
    // With the peer gone the channel never opens, so commands return 0, not -1.
    EXPECT_EQ(session->readFields(kSerial, kPinMaxWord, words, 2), 0) << "channel not opened";
    EXPECT_EQ(session->getTokenCount(0), 0);
    testing::internal::GetCapturedStdout();
}

TEST_F(RemoteSessionTest, PeerSilentAfterLogin) {
    // A 200 ms reply wait keeps the later silent exchange short.
    auto session = LoggedIn(PeerFault::None, {4, 20, 200});
    const uint32_t id = session->sessionId();
    TearDown();
    server_.reset();
    // A new silent peer on the same session: the channel opens but nothing answers.
    StartPeer(PeerFault::Silent);
    testing::internal::CaptureStdout();
    EXPECT_EQ(session->release(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " getResponse WaitForSingleObject != WAIT_OBJECT_0 WAIT_TIMEOUT\n");
    EXPECT_TRUE(test::ExchangeMutexFree()) << "closed and released all the same";

    testing::internal::CaptureStdout();
    EXPECT_EQ(session->appLogin(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(session->sessionId(), id) << "a failed later login keeps the earlier session";
}

TEST_F(RemoteSessionTest, SealedRequestsAreFreshAndPadded) {
    auto session = LoggedIn();
    const uint8_t four[4] = {12, 0, 0, 0};
    const uint8_t sixteen[16] = {};
    std::unique_ptr<AesCbcCipher> cipher;
    std::vector<uint8_t> a, b, c;
    // sealRequest makes the cipher on first use and then reuses it; the sealed size is 24 bytes
    // plus the plaintext padded to 16-byte blocks, so 4 bytes give 24 + 16 = 40 and 16 bytes give
    // 24 + 32.
    EXPECT_EQ(session->sealRequest(cipher, 4, four, a), 40);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(session->sealRequest(cipher, 4, four, b), 40);
    // The 16 bytes at offset 4 differ between two seals of the same data.
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 4, a.begin() + 20),
              std::vector<uint8_t>(b.begin() + 4, b.begin() + 20));
    EXPECT_NE(a, b);
    EXPECT_EQ(session->sealRequest(cipher, 16, sixteen, c), 24 + 32);

    ByteBuffer plaintext;
    const uint8_t earlier[] = {9, 9};
    plaintext.assign(2, earlier);
    const uint8_t failed[] = {1, 0, 16, 0, 0, 0};
    // A failed status returns before the plaintext is touched, so the earlier two bytes stay.
    EXPECT_EQ(session->openReply(*cipher, failed, plaintext), 0);
    EXPECT_EQ(plaintext.length(), 2u) << "a failed status decrypts nothing";
    const uint8_t torn[] = {0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(session->openReply(*cipher, torn, plaintext), 0);
    EXPECT_EQ(plaintext.length(), 0u) << "emptied before the decryption that failed";
}

// The session opens a reply laid out by an independent writer (tests/interop/wire_vectors.py)
// with the cipher of its request.
TEST_F(RemoteSessionTest, OpensTheReplyOfTheTables) {
    // No login is needed: openReply uses only the cipher it is given.
    RemoteTokenSession session(ExchangeMutexOwner::Channel, kQuick);
    auto fill = [](ByteBuffer& buffer, const char* hex) {
        const auto bytes = vectors::Bytes(hex);
        buffer.assign(uint32_t(bytes.size()), bytes.data());
    };
    ByteBuffer key, iv;
    fill(key, vectors::kSessionKey);
    fill(iv, vectors::kSealIv);
    // Key and IV from the vectors rebuild the cipher the sealed reply was made with.
    AesCbcCipher cipher(key, iv);
    ByteBuffer plaintext;
    ASSERT_EQ(session.openReply(cipher, vectors::Bytes(vectors::kSealedReply), plaintext), 1);
    EXPECT_EQ(std::vector<uint8_t>(plaintext.data(), plaintext.data() + plaintext.length()),
              vectors::Bytes(vectors::kReplyPayload));
}

}  // namespace
}  // namespace tv
