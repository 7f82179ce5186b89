/*
 * Handles the user verb. "add" checks a name and its options, then under the machine's "users"
 * lock refuses a name that exists already, makes up a SID if none was given, and writes the
 * account. "list" prints every stored account as a tab-separated line. Any other form prints the
 * usage and returns 2.
 */
#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_lock.h"
#include "machine/machine_sessions.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

using machine::UserRecord;

// Machine accounts get made-up SIDs of one machine authority, relative ids from 1001 up.
constexpr std::string_view kMachineSidPrefix = "S-1-5-21-1487532941-2910456837-3756170923-";
// A made-up SID is the fixed prefix followed by this number plus the count of accounts already
// stored. With two accounts stored, the new one ends in -1003.
constexpr uint32_t kFirstRelativeId = 1001;

int Add(const Args& args) {
    UserRecord user;
    user.name = args[1];
    user.domain = machine::MachineProperty("domain").value_or("TVMACHINE");
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--admin") {
            user.administrator = true;
        } else if (args[i] == "--domain" && i + 1 < args.size()) {
            user.domain = args[++i];
        } else if (args[i] == "--sid" && i + 1 < args.size() && args[i + 1].starts_with("S-")) {
            user.sid = args[++i];
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    // name.front() is safe to call here because UserVerb passes only a non-empty name. A name with
    // a slash, backslash, tab or newline, a name starting with '.', and the system account name in
    // any case are all refused.
    if (user.name.find_first_of("/\\\t\n") != std::string::npos || user.name.front() == '.' ||
        EqualIgnoringCase(user.name, machine::kSystemAccount)) {
        return Fail("bad user name " + user.name);
    }
    // The lock is held from reading the accounts through writing the new one. The existence check
    // and the count-based SID both depend on the stored accounts not changing in between.
    machine::MachineLock lock("users");
    const auto users = machine::ReadUsers();
    if (machine::ReadUser(user.name)) {
        return Fail("user " + user.name + " exists already");
    }
    if (user.sid.empty()) {
        user.sid = std::string(kMachineSidPrefix) +
                   std::to_string(kFirstRelativeId + uint32_t(users.size()));
    }
    if (!machine::WriteUser(user)) {
        return Fail("cannot write user " + user.name);
    }
    return 0;
}

}  // namespace

int UserVerb(const Args& args) {
    // The name must be non-empty, because Add reads its first character.
    if (args.size() >= 2 && args[0] == "add" && !args[1].empty()) {
        return Add(args);
    }
    if (args.size() == 1 && args[0] == "list") {
        for (const auto& user : machine::ReadUsers()) {
            std::printf("%s\t%s\t%s\t%s\n", user.name.c_str(), user.domain.c_str(),
                        user.sid.c_str(), user.administrator ? "admin" : "user");
        }
        return 0;
    }
    PrintUsage(stderr);
    return 2;
}

}  // namespace tv::tvmachine
