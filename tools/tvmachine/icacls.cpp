#include <cstdio>

#include "system_tools.h"
#include "tv/platform/paths.h"

namespace tv::tvmachine {
namespace {

// Exit codes of icacls: the Win32 error of the failure.
constexpr int kFileNotFound = 2;
constexpr int kInvalidParameter = 87;

// "ACCOUNT:RIGHTS" with an account ("*S-1-..." or a name) and rights such as RX or F.
bool IsGrant(std::string_view grant) {
    const size_t colon = grant.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == grant.size()) {
        return false;
    }
    const std::string_view account = grant.substr(0, colon);
    if (account.starts_with("*") && !account.starts_with("*S-1-")) {
        return false;
    }
    return grant.substr(colon + 1).find_first_not_of("NFMRXWD") == std::string_view::npos;
}

int Check(const Args& args) {
    // icacls FILE /grant ACCOUNT:RIGHTS [/Q]
    if (args.size() < 3 || args[1] != "/grant" || !IsGrant(args[2]) ||
        (args.size() == 4 && args[3] != "/Q") || args.size() > 4) {
        std::fprintf(stderr, "Invalid parameter\n");
        return kInvalidParameter;
    }
    if (!platform::FileExists(args[0])) {
        std::fprintf(stderr, "%.*s: The system cannot find the file specified.\n",
                     int(args[0].size()), args[0].data());
        return kFileNotFound;
    }
    if (args.size() == 3) {
        std::printf("processed file: %.*s\n", int(args[0].size()), args[0].data());
    }
    return 0;
}

}  // namespace

int Icacls(const Args& args) {
    return RecordToolRun("icacls.exe", args, Check(args));
}

}  // namespace tv::tvmachine
