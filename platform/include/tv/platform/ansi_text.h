#pragma once

#include <string>
#include <string_view>

namespace tv::platform {

// Text of an outside party written in the thread's ANSI code page (CP_THREAD_ACP), as the
// suite's UTF-8. Windows converts it through UTF-16 (characters the code page lacks become its
// default character); the simulated machine's ANSI code page is UTF-8, so the text stays.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace tv::platform
