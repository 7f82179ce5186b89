#pragma once

// What the key-arrival window does with one device notice of the HID interface class.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tv/platform/named_mutex.h"

namespace tv {

class TokenList;

constexpr uint32_t kDeviceArrival = 0x8000;         // DBT_DEVICEARRIVAL
constexpr uint32_t kDeviceRemoveComplete = 0x8004;  // DBT_DEVICEREMOVECOMPLETE
constexpr char kDetectMutexName[] = "Global\\Tolvane2DngDetect";

// The interface name, lower-cased, contains "vid_0e50" and "pid_0002".
bool IsKeyInterfaceName(std::string_view interfaceName);

class KeyArrival {
  public:
    // Creates or opens "Global\Tolvane2DngDetect", as the key window's creation does.
    explicit KeyArrival(TokenList& list);

    // After a pause, arrival: the list takes the new keys; removal: the list drops the gone
    // ones and the disconnect decision runs. True when the decision acted, so the window is to
    // be closed and no more keys watched.
    bool OnDeviceChange(uint32_t event, std::string_view interfaceName);

  private:
    TokenList& list_;
    std::optional<platform::NamedMutex> detectMutex_;
};

}  // namespace tv
