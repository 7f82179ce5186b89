// The logon service's handling of one datagram: no crash, no read past the datagram, and only
// records within their limits become jobs.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "service/intake_datagram.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the datagram's size, so a read past it is caught.
    std::unique_ptr<uint8_t[]> datagram(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(datagram.get(), data, size);
    }
    const std::span<const uint8_t> bytes(datagram.get(), size);
    bool jobStarted = false;
    const tv::service::IntakeActions actions{
        [] { return size_t(std::rand()) % 2 == 0; },
        [](uint32_t session) -> std::optional<bool> {
            if (session % 3 == 0) {
                return std::nullopt;
            }
            return session % 3 == 1;
        },
        [&](tv::service::LogonRecord record) {
            jobStarted = true;
            Check(record.SerNr.size() <= tv::service::kMaxSerialBytes);
            Check(18 + record.SerNr.size() + record.szSid.size() + record.szDomain.size() <=
                  tv::service::kIntakeBufferBytes);
            return true;
        },
    };
    auto answer = tv::service::HandleDatagram(bytes, actions);
    if (size > tv::service::kIntakeBufferBytes) {
        Check(!answer && !jobStarted);
        return 0;
    }
    if (jobStarted) {
        Check(answer && answer->size() == 4 && std::memcmp(answer->data(), "pong", 4) == 0);
    }
    if (answer && size >= 4 && std::memcmp(data, "ping", 4) != 0 &&
        std::memcmp(data, "req5", 4) != 0) {
        Check(answer->size() == 4 || answer->size() == tv::service::kIntakeBufferBytes ||
              (answer->size() == size && std::memcmp(answer->data(), data, size) == 0));
    }
    return 0;
}
