#pragma once

// What TvWarden2 does when the logon key is gone: the product INI file's
// [options] ActionOnTokenDisconnect.

#include <cstdint>
#include <string_view>

namespace tv {

enum class DisconnectAction : int { Lock = 0, LogOff = 1, None = 2 };

constexpr size_t kActionBufferChars = 16;

// "logout", "signout", "logoff" (any case) log off, "none" does nothing, every other value
// locks.
DisconnectAction ParseDisconnectAction(std::string_view value);

// The setting from the product INI file, default "LOCK"; lock when the Program Files folder
// is not found.
DisconnectAction ReadDisconnectAction();

}  // namespace tv
