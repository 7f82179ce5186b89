// The logon component's stand-in writes its datagrams and records itself: what it sends the
// intake and the file it leaves for the folder watcher must hold the independent writer's bytes
// (tests/interop/wire_vectors.py).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/interop/wire_vectors.h"
#include "tests/support/bounded_thread.h"
#include "tv/platform/udp_socket.h"

namespace {

namespace fs = std::filesystem;
using namespace tv::vectors;

// Gives the stub's record arguments in the order serial, slot, SID, domain, separated by spaces.
std::string RecordArguments() {
    return std::string(kRecordSerial) + " " + std::to_string(kRecordSlot) + " " + kRecordSid + " " +
           kRecordDomain;
}

TEST(LogonStubVector, NotificationFileHoldsTheRecordOfTheTables) {
    // mkdtemp replaces the X's in place, so folder names the new directory once it returns.
    char folder[] = "/tmp/tvstub.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string command =
        std::string(LOGONSTUB_PATH) + " notify " + RecordArguments() + " " + folder;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(fs::path(folder) / "notification.txt", std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    // The folder is removed before the comparison; the file's bytes have already been read into
    // written.
    fs::remove_all(folder);
    EXPECT_EQ(written, Bytes(kLogonRecord));
}

// Each datagram as the intake on this machine's loopback address receives it.
TEST(LogonStubVector, DatagramsHoldTheBytesOfTheTables) {
    struct Case {
        const char* what;
        std::string arguments;
        const char* bytes;
    };
    const Case cases[] = {
        {"logon record", "record " + RecordArguments(), kLogonRecord},
        {"administrator query", "req5 " + std::to_string(kQuerySession), kAdministratorQuery},
    };
    tv::platform::SocketsStartup sockets(2, 0);
    tv::platform::UdpSocket intake;
    // The stub's datagrams are expected on this port, so the test binds it before starting the
    // stub.
    ASSERT_TRUE(intake.BindLoopbackExclusive(57987));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string command = std::string(LOGONSTUB_PATH) + " " + c.arguments + " >/dev/null";
        int exitStatus = -1;
        // std::system blocks until the stub exits, and the stub ends only after it gets the answer
        // below. It therefore runs on another thread while this thread receives and replies.
        tv::test::BoundedThread stub([&] { exitStatus = std::system(command.c_str()); });
        ASSERT_EQ(intake.WaitReadable(30000), tv::platform::WaitResult::kReadable) << command;
        uint8_t datagram[2048];
        const auto received = intake.Receive(datagram, sizeof datagram);
        ASSERT_EQ(received.status, tv::platform::ReceiveStatus::kReceived);
        // A four-byte reply lets the stub finish; "user" is the intake's answer for a session that
        // is not an administrator's.
        const uint8_t answer[] = {'u', 's', 'e', 'r'};
        EXPECT_TRUE(intake.SendTo(received.sender, answer, sizeof answer));
        stub.Join("logonstub to end after the answer");
        EXPECT_EQ(exitStatus, 0) << command;
        EXPECT_EQ(std::vector<uint8_t>(datagram, datagram + received.length), Bytes(c.bytes));
    }
}

}  // namespace
