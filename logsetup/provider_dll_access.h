#pragma once

#include <string>

namespace tv::logsetup {

// Grants the Local Service account read and execute access to the DLL with icacls.exe of the
// system folder. 1 when icacls ran and reported success, else 0.
int GrantProviderDllAccess(const std::string& dllPath);

}  // namespace tv::logsetup
