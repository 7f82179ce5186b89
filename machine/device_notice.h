#pragma once

// Device notices of the simulated machine, the counterpart of the WM_DEVICECHANGE broadcasts a
// key-arrival window receives. A receiver binds an AF_UNIX datagram socket at
// $TV_MACHINE/devices/S/<pid> (S its session); a sender (tvmachine plugging a local key) sends
// one datagram "<event>\t<interface name>" to every socket under $TV_MACHINE/devices/, since
// local device arrivals reach every session. <event> is the WM_DEVICECHANGE code in decimal:
// 32768 arrival (DBT_DEVICEARRIVAL), 32772 removal (DBT_DEVICEREMOVECOMPLETE). Internal to the
// posix backend, the programs' posix shells and tvmachine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/unique_fd.h"

namespace tv::machine {

constexpr uint32_t kDeviceArrival = 0x8000;
constexpr uint32_t kDeviceRemoveComplete = 0x8004;

struct DeviceNotice {
    uint32_t event;
    std::string interfaceName;
};

// The HID interface name of a key of that serial number, as Windows forms such names.
std::string KeyInterfaceName(uint32_t serial);

// Sends the notice to every receiver of the machine; returns how many got it. Sockets whose
// receiver is gone are removed.
int BroadcastDeviceNotice(const DeviceNotice& notice);

// The client-side peer of session S takes control datagrams at $TV_MACHINE/clientpeer/S:
// "connected" or "disconnected" (a key was plugged into or pulled from the remote-desktop
// client), "end" (the remote connection ends). False when no peer listens.
std::string ClientPeerControlPath(uint32_t session);
bool SendClientPeerControl(uint32_t session, std::string_view word);

class DeviceNoticeReceiver {
  public:
    // Binds the receiver of the calling process in its session; isOpen() tells.
    DeviceNoticeReceiver();
    ~DeviceNoticeReceiver();
    DeviceNoticeReceiver(const DeviceNoticeReceiver&) = delete;
    DeviceNoticeReceiver& operator=(const DeviceNoticeReceiver&) = delete;

    bool isOpen() const { return fd_.valid(); }
    // Readable when a notice waits (for a message loop).
    int descriptor() const { return fd_.get(); }

    // The next notice, or nothing after timeoutMs or on a malformed datagram.
    std::optional<DeviceNotice> wait(uint32_t timeoutMs);

  private:
    UniqueFd fd_;
    std::string path_;
};

}  // namespace tv::machine
