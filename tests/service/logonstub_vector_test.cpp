// The logon component's stand-in writes its records itself: the file it leaves for the folder
// watcher must hold the independent writer's bytes (tests/interop/wire_vectors.py).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/interop/wire_vectors.h"

namespace {

namespace fs = std::filesystem;

TEST(LogonStubVector, NotificationFileHoldsTheRecordOfTheTables) {
    char folder[] = "/tmp/tvstub.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    using namespace tv::vectors;
    const std::string command = std::string(LOGONSTUB_PATH) + " notify " + kRecordSerial + " " +
                                std::to_string(kRecordSlot) + " " + kRecordSid + " " +
                                kRecordDomain + " " + folder;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(fs::path(folder) / "notification.txt", std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    fs::remove_all(folder);
    EXPECT_EQ(written, tv::vectors::Bytes(tv::vectors::kLogonRecord));
}

}  // namespace
