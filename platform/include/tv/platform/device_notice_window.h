#pragma once

// A hidden window of the calling thread that receives the device-interface notices of the HID
// class (WM_DEVICECHANGE), run by that thread's message loop until it is closed.
//
// Windows: the registered class (arrow cursor, no icons, no menu), CreateWindowExW hidden,
// RegisterDeviceNotificationW with a device-interface filter of GUID_DEVINTERFACE_HID in
// WM_CREATE (unregistered in WM_DESTROY), WM_CLOSE sent to close it. Simulated machine: the
// machine's device notices (the receiver of the process in its session) on a message loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tv::platform {

// Called on the window's thread.
class DeviceNoticeProcedure {
  public:
    virtual ~DeviceNoticeProcedure() = default;
    // WM_CREATE, after the registration for the notices.
    virtual void OnCreate() = 0;
    // An arrival (0x8000) or removal (0x8004) of a device interface; true closes the window.
    virtual bool OnDeviceChange(uint32_t event, std::string_view interfaceName) = 0;
};

class DeviceNoticeWindow {
  public:
    DeviceNoticeWindow(std::string className, std::string windowName);
    ~DeviceNoticeWindow();
    DeviceNoticeWindow(const DeviceNoticeWindow&) = delete;
    DeviceNoticeWindow& operator=(const DeviceNoticeWindow&) = delete;

    // On the thread that is to own the window, once: creates it, calls `ready` once it exists
    // or its creation failed, and runs the loop until the window is closed.
    void Run(DeviceNoticeProcedure& procedure, const std::function<void()>& ready);

    // From another thread, after `ready`: closes the window unless it has closed itself.
    void Close();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace tv::platform
