#include <charconv>

#include "machine_lock_posix.h"
#include "machine_posix.h"
#include "machine_sessions_posix.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

using platform::posix::UserRecord;

// Machine accounts get made-up SIDs of one machine authority, relative ids from 1001 up.
constexpr std::string_view kMachineSidPrefix = "S-1-5-21-1487532941-2910456837-3756170923-";
constexpr uint32_t kFirstRelativeId = 1001;

// A LANGID in hexadecimal, "0x0411" or "411".
std::optional<uint16_t> ParseLanguageId(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    uint16_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

int Add(const Args& args) {
    UserRecord user;
    user.name = args[1];
    user.domain = platform::posix::MachineProperty("domain").value_or("TVMACHINE");
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--admin") {
            user.administrator = true;
        } else if (args[i] == "--ui-language" && i + 1 < args.size()) {
            auto language = ParseLanguageId(args[++i]);
            if (!language) {
                return Fail("bad language id " + std::string(args[i]));
            }
            user.uiLanguage = *language;
        } else if (args[i] == "--domain" && i + 1 < args.size()) {
            user.domain = args[++i];
        } else if (args[i] == "--sid" && i + 1 < args.size() && args[i + 1].starts_with("S-")) {
            user.sid = args[++i];
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    if (user.name.find_first_of("/\\\t\n") != std::string::npos || user.name.front() == '.' ||
        platform::posix::LowerAscii(user.name) ==
            platform::posix::LowerAscii(platform::posix::kSystemAccount)) {
        return Fail("bad user name " + user.name);
    }
    platform::posix::MachineLock lock("users");
    const auto users = platform::posix::ReadUsers();
    if (platform::posix::ReadUser(user.name)) {
        return Fail("user " + user.name + " exists already");
    }
    if (user.sid.empty()) {
        user.sid = std::string(kMachineSidPrefix) +
                   std::to_string(kFirstRelativeId + uint32_t(users.size()));
    }
    if (!platform::posix::WriteUser(user)) {
        return Fail("cannot write user " + user.name);
    }
    return 0;
}

}  // namespace

int UserVerb(const Args& args) {
    if (args.size() >= 2 && args[0] == "add" && !args[1].empty()) {
        return Add(args);
    }
    if (args.size() == 1 && args[0] == "list") {
        for (const auto& user : platform::posix::ReadUsers()) {
            std::printf("%s\t%s\t%s\t%s\t0x%04x\n", user.name.c_str(), user.domain.c_str(),
                        user.sid.c_str(), user.administrator ? "admin" : "user",
                        unsigned(user.uiLanguage));
        }
        return 0;
    }
    PrintUsage(stderr);
    return 2;
}

}  // namespace tv::tvmachine
