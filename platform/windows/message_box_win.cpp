#include <windows.h>

#include "tv/platform/message_box.h"
#include "wide_text_win.h"

namespace tv::platform {

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                   unsigned type) {
    return ::MessageBoxW(owner, win::Wide(text).c_str(), win::Wide(caption).c_str(), type);
}

}  // namespace tv::platform
