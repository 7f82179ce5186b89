// The device-notice window on the simulated machine: the machine's device notices take the
// place of the WM_DEVICECHANGE broadcasts, read on the owning thread's message loop. The class
// and window names have no use here.

#include "tv/platform/device_notice_window.h"

#include <mutex>

#include "machine/device_notice.h"
#include "machine/message_loop.h"

namespace tv::platform {

struct DeviceNoticeWindow::State {
    std::mutex mutex;
    machine::MessageLoop* loop = nullptr;  // while the window runs
};

DeviceNoticeWindow::DeviceNoticeWindow(std::string, std::string)
    : state_(std::make_unique<State>()) {}

DeviceNoticeWindow::~DeviceNoticeWindow() = default;

void DeviceNoticeWindow::Run(DeviceNoticeProcedure& procedure, const std::function<void()>& ready) {
    // The window's own message loop: it sleeps until a device notice comes or Close() quits it.
    machine::MessageLoop windowLoop;
    machine::DeviceNoticeReceiver receiver;
    procedure.OnCreate();
    {
        std::lock_guard lock(state_->mutex);
        state_->loop = &windowLoop;
    }
    ready();
    if (receiver.isOpen()) {
        windowLoop.Watch(receiver.descriptor(), [&] {
            auto notice = receiver.wait(0);
            if (notice && procedure.OnDeviceChange(notice->event, notice->interfaceName)) {
                windowLoop.Quit(0);
            }
        });
        windowLoop.Run();
    }
    std::lock_guard lock(state_->mutex);
    state_->loop = nullptr;
}

void DeviceNoticeWindow::Close() {
    std::lock_guard lock(state_->mutex);
    if (state_->loop != nullptr) {
        state_->loop->Quit(0);
    }
}

}  // namespace tv::platform
