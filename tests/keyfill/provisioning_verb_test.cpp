// A key provisioned by tvmachine, as the key's own software would write it, read by keyfill's
// key data: on this machine's port and at the remote-desktop client.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "key_data_fixture.h"
#include "key_memory_vectors.h"
#include "keyfill/token_manager.h"
#include "tests/support/bounded_child_posix.h"

// The test's own environment, passed to posix_spawn so tvmachine runs with the same settings as
// the test.
extern char** environ;

namespace tv {
namespace {

using test::KeyPlace;

// exitCode stays -1 when the pipe or the spawn fails, or when the child does not exit normally.
struct Run {
    int exitCode = -1;
    std::string out;
};

// Runs tvmachine with `words` as its arguments and collects its standard output, with a 60-second
// limit on the output and a bounded wait for the process to end.
Run Tvmachine(std::vector<std::string> words) {
    // The path becomes argv[0], and posix_spawn also uses it as the program to run.
    words.insert(words.begin(), TVMACHINE_PATH);
    std::vector<char*> argv;
    for (auto& word : words) {
        // data() gives the non-const char* that argv needs; the pointers stay valid while `words`
        // lives, which covers the spawn.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int pipeFds[2];
    Run run;
    // If the pipe cannot be made, the result keeps exitCode -1 and empty output.
    if (::pipe(pipeFds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes stdout and the read end is closed, so only the
    // parent keeps a reader.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The output up to its end, read within a bound: a tvmachine that hangs is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // read returns 0 only after every write end is closed, which is why the parent closes its own
    // write end before this loop; otherwise the loop would always run until the deadline.
    char buffer[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{pipeFds[0], POLLIN, 0};
        // The time left is recomputed on each pass; if it runs out, or poll times out or fails,
        // the loop reports the failure and stops.
        if (left.count() <= 0 || ::poll(&readable, 1, int(left.count())) <= 0) {
            std::fprintf(stderr, "FAIL: tvmachine %s did not end its output within 60 s\n",
                         words[1].c_str());
            // pid is only meaningful after a successful spawn; kill with pid 0 would signal the
            // test's whole process group.
            if (spawned == 0) {
                ::kill(pid, SIGKILL);
            }
            break;
        }
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        // 0 is end of output and a negative value is a read error; both end the collection.
        if (n <= 0) {
            break;
        }
        run.out.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    if (spawned == 0) {
        const auto status = test::WaitChildWithin(pid, "tvmachine " + words[1] + " to end");
        // The exit code is filled in only when a status came back and the child ended through exit
        // rather than a signal.
        if (status && WIFEXITED(*status)) {
            run.exitCode = WEXITSTATUS(*status);
        }
    }
    return run;
}

class ProvisioningVerbTest : public ::testing::TestWithParam<KeyPlace> {
  protected:
    // "key ..." or "client ..." with the session.
    std::vector<std::string> Verb(std::vector<std::string> words) const {
        // A remote key goes through the client verb, with the session inserted after the verb:
        // {"plug", "4242"} becomes {"client", "plug", session, "4242"}.
        if (GetParam() == KeyPlace::Remote) {
            words.insert(words.begin() + 1, std::to_string(machine_.session()));
            words.insert(words.begin(), "client");
        } else {
            words.insert(words.begin(), "key");
        }
        return words;
    }
    // Opens a manager, reads slot 3 of its first key with `pin` into a 256-byte buffer and returns
    // ReadSlot's result; stdout is captured and thrown away, and the result is 0 with `text`
    // untouched unless Open reports exactly one key.
    int Read(const char* pin, std::string& text) {
        TokenManager manager(false, test::kQuickChannel);
        testing::internal::CaptureStdout();
        int result = 0;
        if (manager.Open() == 1) {
            uint8_t buffer[256] = {};
            uint32_t length = 0;
            result = manager.TokenAt(0)->ReadSlot(3, pin, buffer, length);
            text.assign(reinterpret_cast<char*>(buffer), length);
        }
        testing::internal::GetCapturedStdout();
        return result;
    }

    test::KeyDataMachine machine_{GetParam()};
};

TEST_P(ProvisioningVerbTest, SlotThreeReadsCountsAndWipes) {
    // A text of every byte value but NUL, Japanese and macro characters included.
    std::string secret = "ログオン{wait 100}\t\"x\" ";
    // The Japanese prefix takes several bytes per character, so the loop appends byte values from
    // 1 upward only until the text reaches 189 bytes, and resize makes the length exact.
    for (int c = 1; c < 256 && secret.size() < 189; ++c) {
        secret.push_back(char(c));
    }
    secret.resize(189);
    ASSERT_EQ(Tvmachine(Verb({"plug", "4242"})).exitCode, 0);
    ASSERT_EQ(Tvmachine(Verb({"provision", "4242", "credential", "set"})).exitCode, 0);
    ASSERT_EQ(Tvmachine(Verb({"provision", "4242", "slot", "3", "8642", secret})).exitCode, 0);
    // A key that has never been read shows count 0 and the time "never".
    EXPECT_EQ(Tvmachine(Verb({"counter", "4242"})).out, "count\t0\ttime\tnever\n");
    // The peer is started only after provisioning, so the reads below reach the client's key
    // through it.
    if (GetParam() == KeyPlace::Remote) {
        machine_.StartPeer();
    }

    std::string text;
    ASSERT_EQ(Read("8642", text), 1);
    EXPECT_EQ(text, secret);
    EXPECT_EQ(Read("8643", text), 0);
    // Only the first 13 characters are compared, because the time of the failure changes from run
    // to run; the wrong PIN raised the count to 1.
    EXPECT_EQ(Tvmachine(Verb({"counter", "4242"})).out.substr(0, 13), "count\t1\ttime\t");

    // With the maximum at 1, the second wrong PIN brings the count to 2 and the slot is wiped:
    // every word from SlotWord(3) up to SlotWord(4) must read 00000000.
    ASSERT_EQ(Tvmachine(Verb({"provision", "4242", "max", "1"})).exitCode, 0);
    EXPECT_EQ(Read("1111", text), 0);
    EXPECT_EQ(Tvmachine(Verb({"counter", "4242"})).out.substr(0, 13), "count\t2\ttime\t");
    std::string zeros;
    for (int w = SlotWord(3); w < SlotWord(4); ++w) {
        zeros += std::to_string(w) + "\t00000000\n";
    }
    EXPECT_EQ(Tvmachine(Verb({"read", "4242", std::to_string(SlotWord(3)), "64"})).out, zeros);
    // After the wipe, the slot opens with the empty-slot PIN, gives empty text, and the counter is
    // back at 0.
    EXPECT_EQ(Read(test::kTestEmptySlotPin, text), 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Tvmachine(Verb({"counter", "4242"})).out.substr(0, 13), "count\t0\ttime\t");
}

// Each bad command must exit with 1: slot 0 or 9, an empty PIN, 193 bytes of text, a negative
// maximum, a credential word other than "set", and a serial (4243) that was never plugged.
TEST_P(ProvisioningVerbTest, RefusesWhatASlotCannotHold) {
    ASSERT_EQ(Tvmachine(Verb({"plug", "4242"})).exitCode, 0);
    const std::vector<std::string> bad[] = {
        {"provision", "4242", "slot", "0", "1", "text"},
        {"provision", "4242", "slot", "9", "1", "text"},
        {"provision", "4242", "slot", "1", "", "text"},
        {"provision", "4242", "slot", "1", "1", std::string(193, 'x')},
        {"provision", "4242", "max", "-1"},
        {"provision", "4242", "credential", "maybe"},
        {"provision", "4243", "max", "3"},
        {"counter", "4243"},
    };
    for (const auto& words : bad) {
        // The trace shows the verb and the first 10 characters of the last word, enough to tell
        // the cases apart without printing a 193-byte text.
        SCOPED_TRACE(words[0] + " " + words.back().substr(0, 10));
        EXPECT_EQ(Tvmachine(Verb(words)).exitCode, 1);
    }
    // A text of 192 bytes fits.
    EXPECT_EQ(
        Tvmachine(Verb({"provision", "4242", "slot", "1", "1", std::string(192, 'x')})).exitCode,
        0);
}

// The memory that tvmachine writes, byte for byte, against answers made outside the project
// (key_memory_vectors.py), and the counter it reads from known words.
TEST_P(ProvisioningVerbTest, WritesAndReadsTheKnownAnswers) {
    namespace v = test::vectors;
    const std::string serial = std::to_string(v::kSerial);
    std::string cipher;
    // Each word becomes 8 hex digits with the low byte first, so 0x11223344 is written as
    // "44332211".
    for (uint32_t word : v::kKeyCipher) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", word & 0xFF, word >> 8 & 0xFF,
                      word >> 16 & 0xFF, word >> 24);
        cipher += hex;
    }
    ASSERT_EQ(Tvmachine(Verb({"plug", serial, "--cipher", cipher})).exitCode, 0);
    // Reads `count` words of the key's memory straight from the simulated machine, starting at
    // `first`, without going through tvmachine.
    const auto words = [&](uint16_t first, uint16_t count) {
        return machine_.Words(v::kSerial, first, count);
    };

    for (const auto& slot : v::kSlots) {
        SCOPED_TRACE(slot.slot);
        const std::string text(reinterpret_cast<const char*>(slot.text), slot.textLength);
        ASSERT_EQ(Tvmachine(Verb({"provision", serial, "slot", std::to_string(slot.slot), slot.pin,
                                  text}))
                      .exitCode,
                  0);
        // Each slot's memory must match the outside answer word for word.
        EXPECT_EQ(words(slot.firstWord, kSlotWords),
                  std::vector<uint32_t>(std::begin(slot.words), std::end(slot.words)));
    }

    ASSERT_EQ(Tvmachine(Verb({"provision", serial, "max", std::to_string(v::kMaximum)})).exitCode,
              0);
    EXPECT_EQ(words(v::kMaximumAt, 2),
              std::vector<uint32_t>(std::begin(v::kMaximumWords), std::end(v::kMaximumWords)));

    EXPECT_EQ(Tvmachine(Verb({"counter", serial})).out, "count\t0\ttime\tnever\n");
    // Counter words written straight into memory; the counter verb must decode them into kCount
    // and kCounterTime.
    machine_.WriteWords(v::kSerial, v::kCounterAt, v::kCounterWords);
    EXPECT_EQ(Tvmachine(Verb({"counter", serial})).out, "count\t" + std::to_string(v::kCount) +
                                                            "\ttime\t" +
                                                            std::to_string(v::kCounterTime) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Places, ProvisioningVerbTest,
                         ::testing::Values(KeyPlace::Local, KeyPlace::Remote),
                         [](const ::testing::TestParamInfo<KeyPlace>& place) {
                             // Gives the two instances readable names instead of parameter
                             // indices.
                             return place.param == KeyPlace::Local ? "Local" : "Remote";
                         });

}  // namespace
}  // namespace tv
