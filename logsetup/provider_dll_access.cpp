#include "logsetup/provider_dll_access.h"

#include "tv/platform/processes.h"

namespace tv::logsetup {
namespace {

// The Local Service account by its SID, which every language of Windows understands.
constexpr char kLocalServiceGrant[] = "*S-1-5-19:RX";

}  // namespace

int GrantProviderDllAccess(const std::string& dllPath) {
    auto exitCode =
        platform::RunSystemTool("icacls.exe", {dllPath, "/grant", kLocalServiceGrant, "/Q"});
    return exitCode == 0u ? 1 : 0;
}

}  // namespace tv::logsetup
