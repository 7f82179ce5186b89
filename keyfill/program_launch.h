#pragma once
// Program starts of the macro language. Texts are Shift-JIS bytes of the macro text.

#include <string_view>

namespace tv {

// Opens the program through the shell with its parameters and does not wait for it to end;
// 1 whatever happened.
int RunProgram(std::string_view program, std::string_view parameters);

// Ends by force every process of that image name, with its child processes, through the
// system's taskkill.exe, and waits for taskkill. A failed start is ignored.
void KillProgram(std::string_view imageName);

}  // namespace tv
