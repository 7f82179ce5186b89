// logonstub: stands in for the logon component on the simulated machine. It sends the logon
// service a logon record or an administrator query on the loopback address and prints the
// answer, or writes the record as "notification.txt" for the folder watcher. The service takes
// records only from LocalSystem, so tests run it with `tvmachine run --system`.
//
// The records are written here from the wire tables, not with the service's own code, so that
// a fault in the service's reading is not repeated on this side.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tv/platform/clock.h"
#include "tv/platform/loopback.h"
#include "tv/platform/udp_socket.h"

namespace {

// How long SendAndPrint waits for the one answer datagram before printing "no answer".
constexpr uint32_t kAnswerWaitMs = 5000;
// The loopback UDP port every datagram is sent to.
constexpr uint16_t kIntakePort = 57987;
constexpr char kNotificationFileName[] = "notification.txt";

// Pushes the low size bytes of value, least significant first: 0x0102 with size 2 gives 02 01;
// higher bytes are dropped.
void PutLe(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
}

void PutText(std::vector<uint8_t>& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// "ping", s32 S, SerNr, s16 SlotNo, s32 nLen, szSid, s32 D, szDomain: little-endian, no
// alignment, no terminators.
std::vector<uint8_t> LogonRecord(std::string_view serial, int16_t slot, std::string_view sid,
                                 std::string_view domain) {
    // Example: serial "AB", slot 3, empty sid and domain gives 20 bytes: "ping", 02 00 00 00, 'A'
    // 'B', 03 00, then two four-byte zero lengths.
    std::vector<uint8_t> bytes;
    PutText(bytes, "ping");
    PutLe(bytes, uint32_t(serial.size()), 4);
    PutText(bytes, serial);
    // A negative slot keeps its two's-complement bits: -1 is written as ff ff.
    PutLe(bytes, uint16_t(slot), 2);
    PutLe(bytes, uint32_t(sid.size()), 4);
    PutText(bytes, sid);
    PutLe(bytes, uint32_t(domain.size()), 4);
    PutText(bytes, domain);
    return bytes;
}

void PrintUsage() {
    std::fputs(
        R"(usage: logonstub VERB [ARGS]
  record SERIAL SLOT SID DOMAIN
      Sends a logon record to the service and prints its answer.
  req5 SESSION
      Asks whether the user of SESSION is an administrator and prints the answer.
  raw HEX
      Sends the bytes given in hexadecimal (nothing: an empty datagram), prints the answer.
  notify SERIAL SLOT SID DOMAIN FOLDER
      Writes the logon record as FOLDER/notification.txt in one step (write, then rename).
  notify-pieces SERIAL SLOT SID DOMAIN FOLDER MS
      Writes the logon record into FOLDER/notification.txt in two pieces, MS milliseconds
      apart, as a slow writer would.
The answer is printed as "answer<TAB>TEXT" when it is 4 printable characters, else as
"answer<TAB>N bytes<TAB>HEX"; "no answer" after 5 seconds (exit code 1).
)",
        stderr);
}

// args must hold four strings. atoi gives 0 for a slot that is not a number, and the int16_t cast
// wraps larger values.
std::vector<uint8_t> RecordBytes(char** args) {
    return LogonRecord(args[0], int16_t(std::atoi(args[1])), args[2], args[3]);
}

// "req5", u32 session number, little-endian.
std::vector<uint8_t> QueryBytes(uint32_t session) {
    // Always eight bytes: the four letters, then the session number least significant byte first.
    std::vector<uint8_t> bytes;
    PutText(bytes, "req5");
    PutLe(bytes, session, 4);
    return bytes;
}

// Odd lengths are rejected. Each pair must be consumed whole by strtol, and an empty text gives an
// empty datagram.
std::optional<std::vector<uint8_t>> HexBytes(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair(hex.substr(i, 2));
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) {
            return std::nullopt;
        }
        bytes.push_back(uint8_t(value));
    }
    return bytes;
}

void PrintAnswer(const uint8_t* data, size_t size) {
    // Text form only for exactly four bytes in 0x20..0x7E; %.4s because the data has no
    // terminator.
    bool printable = size == 4;
    for (size_t i = 0; i < size && printable; ++i) {
        printable = data[i] >= 0x20 && data[i] < 0x7F;
    }
    if (printable) {
        std::printf("answer\t%.4s\n", reinterpret_cast<const char*>(data));
        return;
    }
    std::printf("answer\t%zu bytes\t", size);
    for (size_t i = 0; i < size; ++i) {
        std::printf("%02x", data[i]);
    }
    std::printf("\n");
}

int SendAndPrint(const std::vector<uint8_t>& datagram) {
    tv::platform::SocketsStartup sockets(2, 0);
    tv::platform::UdpSocket socket;
    if (!socket.SendTo({tv::platform::LoopbackAddress(), kIntakePort}, datagram.data(),
                       datagram.size())) {
        std::printf("send failed\n");
        return 1;
    }
    // Answers longer than this buffer are not read in full; only received.length bytes are
    // printed.
    std::vector<uint8_t> answer(2048);
    // Both a timeout and a wait error print "no answer".
    if (socket.WaitReadable(kAnswerWaitMs) != tv::platform::WaitResult::kReadable) {
        std::printf("no answer\n");
        return 1;
    }
    auto received = socket.Receive(answer.data(), answer.size());
    if (received.status != tv::platform::ReceiveStatus::kReceived) {
        std::printf("no answer\n");
        return 1;
    }
    PrintAnswer(answer.data(), received.length);
    return 0;
}

// Writing to a temporary file and then renaming means the folder watcher only ever sees a complete
// record; the rename replaces an existing notification.txt.
int WriteNotification(const std::vector<uint8_t>& record, const std::string& folder) {
    const std::filesystem::path target = std::filesystem::path(folder) / kNotificationFileName;
    const std::filesystem::path temporary = std::filesystem::path(folder) / "notification.tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
        if (!out) {
            std::printf("cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::printf("cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}

// Writes straight into the target, so a watcher can see the first half alone. half rounds down: a
// 21-byte record goes out as 10, then 11 bytes.
int WriteNotificationInPieces(const std::vector<uint8_t>& record, const std::string& folder,
                              uint32_t pauseMs) {
    const std::filesystem::path target = std::filesystem::path(folder) / kNotificationFileName;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    const size_t half = record.size() / 2;
    out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(half));
    // The flush puts the first half in the file for the whole pause.
    out.flush();
    tv::platform::SleepMs(pauseMs);
    out.write(reinterpret_cast<const char*>(record.data() + half),
              std::streamsize(record.size() - half));
    out.flush();
    // A failed open also shows here, since writes on a failed stream fail.
    if (!out) {
        std::printf("cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    // Line buffering makes each printed line appear at once when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (verb == "record" && argc == 6) {
        return SendAndPrint(RecordBytes(argv + 2));
    }
    if (verb == "req5" && argc == 3) {
        // strtoul gives 0 for a session that is not a number.
        return SendAndPrint(QueryBytes(uint32_t(std::strtoul(argv[2], nullptr, 10))));
    }
    // raw with no argument sends an empty datagram; bad hex falls through to the usage text and
    // exit code 2.
    if (verb == "raw" && (argc == 2 || argc == 3)) {
        auto bytes = HexBytes(argc == 3 ? argv[2] : "");
        if (bytes) {
            return SendAndPrint(*bytes);
        }
    }
    if (verb == "notify" && argc == 7) {
        return WriteNotification(RecordBytes(argv + 2), argv[6]);
    }
    if (verb == "notify-pieces" && argc == 8) {
        return WriteNotificationInPieces(RecordBytes(argv + 2), argv[6],
                                         uint32_t(std::strtoul(argv[7], nullptr, 10)));
    }
    // Reached for any unknown verb or wrong argument count.
    PrintUsage();
    return 2;
}
