// tvmachine's key verbs as scripts use them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/channel/rdt_channel.h"
#include "core/key/usb_key_access.h"
#include "machine/device_notice.h"
#include "peer_server.h"
#include "tests/support/bounded_child_posix.h"
#include "tests/support/bounded_thread.h"
#include "tests/support/test_machine.h"
#include "tv/platform/virtual_channel.h"

// posix_spawn passes environ to tvmachine, so the variables this test sets with setenv reach the
// child.
extern char** environ;

namespace tv {
namespace {

// code stays -1 when tvmachine could not be spawned or did not exit normally.
struct Outcome {
    int code = -1;
    std::string said;  // on standard error
};

Outcome RunTvmachine(std::initializer_list<std::string> words) {
    std::vector<std::string> args{TVMACHINE_PATH};
    args.insert(args.end(), words);
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Standard error goes to a file in the test machine's folder, truncated on each run, so said
    // holds only this run's output.
    const std::string saidFile = test::TestMachine() + "/tvmachine.stderr";
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 2, saidFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) {
        return outcome;
    }
    // WaitChildWithin bounds the wait; if it returns no status, code stays -1 but said is still
    // read.
    const auto status = test::WaitChildWithin(pid, "tvmachine to end");
    if (status && WIFEXITED(*status)) {
        outcome.code = WEXITSTATUS(*status);
    }
    std::ostringstream said;
    said << std::ifstream(saidFile).rdbuf();
    outcome.said = said.str();
    return outcome;
}

int Tvmachine(std::initializer_list<std::string> words) {
    return RunTvmachine(words).code;
}

TEST(TvmachineKeys, PlugAndUnplugRaiseDeviceNotices) {
    test::TestMachine();
    test::SetSetting("KeyAccessCode", "55");
    machine::DeviceNoticeReceiver window;
    ASSERT_TRUE(window.isOpen());

    // The plug shows both as an arrival notice at the receiver window and in UsbKeyAccess, which,
    // opened with the same access code 55, sees one key with serial 1234.
    ASSERT_EQ(Tvmachine({"key", "plug", "1234"}), 0);
    auto arrival = window.wait(2000);
    ASSERT_TRUE(arrival);
    EXPECT_EQ(arrival->event, machine::kDeviceArrival);
    EXPECT_EQ(arrival->interfaceName, machine::KeyInterfaceName(1234));
    UsbKeyAccess keys(55);
    EXPECT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.serial(1), 1234);

    ASSERT_EQ(Tvmachine({"key", "unplug", "1234"}), 0);
    auto removal = window.wait(2000);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->event, machine::kDeviceRemoveComplete);
    // keys was opened before the unplug, yet its count drops to 0, so count reflects the keys
    // present at each call.
    EXPECT_EQ(keys.count(), 0);

    // Unplugging a key that is absent and ending a client in session 9, which has no peer, both
    // exit nonzero.
    EXPECT_NE(Tvmachine({"key", "unplug", "1234"}), 0) << "no such key";
    EXPECT_NE(Tvmachine({"client", "end", "9"}), 0) << "no peer";
}

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // Byte i is i*7+1 taken modulo 256: 1, 8, 15 and so on.
        bytes[i] = uint8_t(i * 7 + 1);
    }
    return bytes;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : bytes) {
        // High nibble first, in lowercase: 0x6d becomes "6d".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// The data of the next message on the channel (Windows 8 and later: after the header).
std::vector<uint8_t> NextMessage(platform::ChannelFile& file) {
    uint8_t buffer[kAnswerReadSize];
    const auto read = platform::ReadChannel(file, buffer, sizeof buffer, 30000);
    // Waits up to 30 s. A read shorter than the header counts as a failure, and the data starts
    // after kChannelHeaderSize bytes because the test runs as version 10.0.
    if (read.outcome != platform::ChannelIoOutcome::Done || read.bytes < kChannelHeaderSize) {
        ADD_FAILURE() << "no message on the key-notice channel within 30 s";
        return {};
    }
    return {buffer + kChannelHeaderSize, buffer + read.bytes};
}

// A notice that tvmachine asks the client-side peer for is one message of the channel, 1600
// bytes at most: the largest that fits arrives whole, one byte more is refused with a line and
// sends nothing. Sealed, the plaintext gains 24 bytes and its padding.
TEST(TvmachineKeys, NoticesFitOneChannelMessage) {
    test::TestMachine();
    test::SetMachineProperty("windows_version", "10.0");
    test::SetSetting("NoticeChannelKey", std::string(64, 'a'));
    ::setenv("TV_SESSION", "5", 1);
    peer::PeerServer server(5, peer::PeerFault::None);
    ASSERT_TRUE(server.listen());
    test::BoundedThread serving([&] { server.run(); });
    // The peer stops however the test ends, before its thread is joined.
    struct PeerStop {
        peer::PeerServer& server;
        ~PeerStop() { server.stop(); }
    } peerStop{server};
    RDTChannel channel("Tolvane2Evt", nullptr, {4, 20, 2000});
    testing::internal::CaptureStdout();
    ASSERT_EQ(channel.open(), 1);
    testing::internal::GetCapturedStdout();

    struct Case {
        const char* what;
        size_t plaintext;
        bool unsealed;
        size_t message;  // its size on the channel
        bool sent;
    };
    // A sealed size is 24 bytes plus whole 16-byte blocks, and padding adds at least one byte.
    // 1567 bytes pad to 98 blocks, 24 + 1568 = 1592, which fits 1600. 1568 bytes need 99 blocks,
    // 24 + 1584 = 1608, which does not fit.
    const Case cases[] = {
        {"the largest unsealed", 1600, true, 1600, true},
        {"unsealed, a byte more", 1601, true, 1601, false},
        {"the largest sealed: 1567 bytes in 98 blocks", 1567, false, 24 + 98 * 16, true},
        {"sealed, a byte more: 99 blocks", 1568, false, 24 + 99 * 16, false},
    };
    // A two-byte unsealed notice sent after each refused one; since it is the next message on the
    // channel, the refused notice sent nothing.
    const std::vector<uint8_t> marker{0x6d, 0x6b};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> plaintext = Pattern(c.plaintext);
        const Outcome outcome =
            c.unsealed ? RunTvmachine({"client", "notice", "5", Hex(plaintext), "--unsealed"})
                       : RunTvmachine({"client", "notice", "5", Hex(plaintext)});
        if (!c.sent) {
            // A refused notice exits with code 1 and one line naming the size its message would
            // have had: 1601 unsealed, or 1608 sealed.
            EXPECT_EQ(outcome.code, 1);
            EXPECT_EQ(outcome.said, "tvmachine: a notice of " + std::to_string(c.message) +
                                        " bytes does not fit one channel message (at most "
                                        "1600 bytes)\n");
            // The next message is the one asked for after it.
            ASSERT_EQ(RunTvmachine({"client", "notice", "5", Hex(marker), "--unsealed"}).code, 0);
            EXPECT_EQ(NextMessage(*channel.getHandle()), marker);
            continue;
        }
        ASSERT_EQ(outcome.code, 0) << outcome.said;
        const std::vector<uint8_t> message = NextMessage(*channel.getHandle());
        EXPECT_EQ(message.size(), c.message);
        // Only unsealed notices are compared byte for byte; sealed ones are checked by size alone,
        // since the test does not decrypt them.
        if (c.unsealed) {
            EXPECT_EQ(message, plaintext);
        }
    }
}

}  // namespace
}  // namespace tv
