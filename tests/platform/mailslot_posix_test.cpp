/*
 * Checks how a mailslot lies on the simulated machine: as a Unix datagram socket under the folder
 * named by TV_MACHINE, in mailslots/<session>/, with the mailslot name turned into a path. The
 * tests create slots with Mailslot::Create, write either through MailslotWriter or through a raw
 * socket, and read with Read. SessionScope sets TV_SESSION and unsets it on exit, so later tests
 * start with no session set.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tv/platform/mailslot.h"

namespace tv::platform {
namespace {

// Path of a file inside the simulated machine's folder, which is named by TV_MACHINE.
std::string MachineFile(const std::string& relative) {
    return std::string(std::getenv("TV_MACHINE")) + "/" + relative;
}

class SessionScope {
  public:
    explicit SessionScope(const char* session) { ::setenv("TV_SESSION", session, 1); }
    ~SessionScope() { ::unsetenv("TV_SESSION"); }
};

TEST(MailslotOnTheMachine, IsADatagramSocketAtItsSessionsPath) {
    SessionScope session("7");
    // The part after "\\.\mailslot\" lands under mailslots/7/ for session 7, and each backslash
    // becomes a folder separator.
    const std::string path = MachineFile("mailslots/7/tvprobe_layout/000000007");
    {
        auto slot = Mailslot::Create("\\\\.\\mailslot\\tvprobe_layout\\000000007", 128);
        ASSERT_TRUE(slot);
        EXPECT_TRUE(std::filesystem::is_socket(path));

        // An outside writer needs nothing but the contract.
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::send(fd, "hello", 5, 0), 5);
        ::close(fd);
        uint8_t buffer[16];
        const MailslotReadResult read = slot->Read(buffer, sizeof(buffer));
        ASSERT_EQ(read.status, MailslotReadStatus::kMessage);
        EXPECT_EQ(std::string(buffer, buffer + read.length), "hello");
    }
    // Destroying the slot at the end of the block removes its socket file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(MailslotOnTheMachine, SessionsHaveTheirOwnMailslots) {
    const std::string name = "\\\\.\\mailslot\\tvprobe_sessions\\x";
    SessionScope session("1");
    auto slot = Mailslot::Create(name, 128);
    ASSERT_TRUE(slot);
    ::setenv("TV_SESSION", "2", 1);
    EXPECT_FALSE(MailslotWriter::OpenExisting(name));
    EXPECT_TRUE(Mailslot::Create(name, 128));
}

TEST(MailslotOnTheMachine, SocketLeftByADeadReaderIsTakenOver) {
    const std::string path = MachineFile("mailslots/0/tvprobe_stale/x");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The socket file is bound by hand and the descriptor is then closed, leaving a bound path
    // with no reader; Create must still succeed on that name.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);  // the file stays, nobody reads it
    EXPECT_TRUE(Mailslot::Create("\\\\.\\mailslot\\tvprobe_stale\\x", 128));
}

TEST(MailslotOnTheMachine, NamesThatLeaveTheFolderAreRefused) {
    // Each name is refused both for creating and for writing: parent steps, a forward slash, an
    // empty part, an empty name, a pipe instead of a mailslot, and a name without the "\\.\"
    // prefix.
    for (const char* name :
         {"\\\\.\\mailslot\\..\\x", "\\\\.\\mailslot\\a\\..\\..\\x", "\\\\.\\mailslot\\a/b",
          "\\\\.\\mailslot\\a\\\\b", "\\\\.\\mailslot\\", "\\\\.\\pipe\\a", "mailslot\\a"}) {
        EXPECT_FALSE(Mailslot::Create(name, 128)) << name;
        EXPECT_FALSE(MailslotWriter::OpenExisting(name)) << name;
    }
}

TEST(MailslotOnTheMachine, MessageLongerThanTheMaximumIsDropped) {
    const std::string name = "\\\\.\\mailslot\\tvprobe_max\\x";
    // With a maximum of 8, the 9-byte message is reported as kDropped on its own read, and the
    // 8-byte message after it still arrives whole.
    auto slot = Mailslot::Create(name, 8);
    ASSERT_TRUE(slot);
    auto writer = MailslotWriter::OpenExisting(name);
    ASSERT_TRUE(writer);
    const std::vector<uint8_t> nine(9, 1);
    const std::vector<uint8_t> eight(8, 2);
    ASSERT_TRUE(writer->Write(nine.data(), nine.size()));
    ASSERT_TRUE(writer->Write(eight.data(), eight.size()));
    uint8_t buffer[128];
    EXPECT_EQ(slot->Read(buffer, sizeof(buffer)).status, MailslotReadStatus::kDropped);
    const MailslotReadResult read = slot->Read(buffer, sizeof(buffer));
    EXPECT_EQ(read.status, MailslotReadStatus::kMessage);
    EXPECT_EQ(read.length, 8u);
}

TEST(MailslotOnTheMachine, MessageLongerThanTheBufferIsDropped) {
    const std::string name = "\\\\.\\mailslot\\tvprobe_buffer\\x";
    auto slot = Mailslot::Create(name, 0);
    ASSERT_TRUE(slot);
    auto writer = MailslotWriter::OpenExisting(name);
    // One byte more than the 128-byte read buffer: Read reports kDropped rather than returning a
    // cut-off part.
    const std::vector<uint8_t> longer(129, 1);
    ASSERT_TRUE(writer->Write(longer.data(), longer.size()));
    uint8_t buffer[128];
    EXPECT_EQ(slot->Read(buffer, sizeof(buffer)).status, MailslotReadStatus::kDropped);
}

}  // namespace
}  // namespace tv::platform
