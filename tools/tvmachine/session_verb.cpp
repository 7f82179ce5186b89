/*
 * Implements the session verb: adding sessions, listing them, and applying named events such as
 * connect, logon or lock to a stored session record. For an event, the record is read, changed by
 * Apply, written back and announced to listeners. kEvents maps each event word to its
 * SessionChange. Adds and events both work under the "sessions" machine lock. Throughout, a
 * connected session with a user is Active and one without a user is Connected.
 */
#include <array>

#include "machine/machine_lock.h"
#include "machine/machine_sessions.h"
#include "machine/notice_delivery.h"
#include "machine_registry.h"
#include "tv/platform/session_notices.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

using machine::ConnectState;
using machine::SessionRecord;
using platform::SessionChange;

struct EventName {
    std::string_view name;
    SessionChange change;
};

// The array size must match the number of entries. SessionVerb scans the entries in order for the
// first argument.
constexpr std::array<EventName, 8> kEvents = {{
    {"connect", SessionChange::ConsoleConnect},
    {"disconnect", SessionChange::ConsoleDisconnect},
    {"remote-connect", SessionChange::RemoteConnect},
    {"remote-disconnect", SessionChange::RemoteDisconnect},
    {"logon", SessionChange::SessionLogon},
    {"logoff", SessionChange::SessionLogoff},
    {"lock", SessionChange::SessionLock},
    {"unlock", SessionChange::SessionUnlock},
}};

int Add(const Args& args) {
    // args[1] exists because SessionVerb only calls Add with at least two arguments.
    auto id = ParseNumber(args[1]);
    if (!id) {
        PrintUsage(stderr);
        return 2;
    }
    SessionRecord session;
    session.id = *id;
    std::optional<bool> remote;
    std::optional<ConnectState> state;
    for (size_t i = 2; i < args.size(); ++i) {
        // Either flag sets the kind and a later one wins, so "--console --rdp" makes a remote
        // session. One of them is required.
        if (args[i] == "--console" || args[i] == "--rdp") {
            remote = args[i] == "--rdp";
        } else if (args[i] == "--user" && i + 1 < args.size()) {
            session.user = args[++i];
        } else if (args[i] == "--winstation" && i + 1 < args.size()) {
            session.winStation = args[++i];
        } else if (args[i] == "--state" && i + 1 < args.size()) {
            // An unknown state name fails with exit 1, unlike the other argument mistakes, which
            // give usage and exit 2.
            state = machine::SessionStateFromName(args[++i]);
            if (!state) {
                return Fail("unknown session state " + std::string(args[i]));
            }
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    if (!remote) {
        PrintUsage(stderr);
        return 2;
    }
    // An empty user is allowed, but a named user must already exist.
    if (!session.user.empty() && !machine::ReadUser(session.user)) {
        return Fail("no user " + session.user);
    }
    if (session.winStation.empty()) {
        // Example: session 3 with --rdp gets "RDP-Tcp#3", and every console session gets
        // "Console".
        session.winStation = *remote ? "RDP-Tcp#" + std::to_string(session.id) : "Console";
    }
    session.protocol = *remote ? machine::kRemoteDesktopProtocol : machine::kConsoleProtocol;
    // --state overrides the default either way, even giving Active with no user.
    session.state =
        state.value_or(session.user.empty() ? ConnectState::Connected : ConnectState::Active);
    // The existence check and the write share one hold of the lock, so a concurrent second add of
    // the same id sees the first record and fails.
    machine::MachineLock lock("sessions");
    if (machine::ReadSession(session.id)) {
        return Fail("session " + std::to_string(session.id) + " exists already");
    }
    // The session's data key is created before the record is written, and a failure of either
    // fails the add.
    if (!CreateKey(machine::SessionDataKey(session.id)) || !machine::WriteSession(session)) {
        return Fail("cannot write session " + std::to_string(session.id));
    }
    return 0;
}

int List() {
    for (const auto& session : machine::ReadSessions()) {
        // Columns: id, state name, winstation, protocol as a number, user, and the lock flag.
        std::printf("%u\t%s\t%s\t%u\t%s\t%s\n", session.id,
                    std::string(machine::SessionStateName(session.state)).c_str(),
                    session.winStation.c_str(), unsigned(session.protocol), session.user.c_str(),
                    session.locked ? "locked" : "unlocked");
    }
    return 0;
}

// The session as the event leaves it.
std::optional<std::string> Apply(SessionChange change, SessionRecord& session,
                                 std::optional<std::string_view> user) {
    // This is computed from the user before the change, so connect events keep the session's
    // current user.
    const ConnectState connected =
        session.user.empty() ? ConnectState::Connected : ConnectState::Active;
    switch (change) {
        case SessionChange::ConsoleConnect:
        case SessionChange::RemoteConnect:
            session.state = connected;
            break;
        case SessionChange::ConsoleDisconnect:
        case SessionChange::RemoteDisconnect:
            session.state = ConnectState::Disconnected;
            break;
        case SessionChange::SessionLogon:
            // Logon with a name replaces the user after checking that the user exists. Without a
            // name, the current user is kept, so "logon 2" on a session with no user fails. Event
            // returns before writing on any error here, so a failed event leaves the stored record
            // unchanged.
            if (user) {
                if (!machine::ReadUser(*user)) {
                    return "no user " + std::string(*user);
                }
                session.user = *user;
            }
            if (session.user.empty()) {
                return std::string("logon needs a user");
            }
            session.state = ConnectState::Active;
            session.locked = false;
            break;
        case SessionChange::SessionLogoff:
            // Logoff always succeeds, even on a session with no user.
            session.user.clear();
            session.state = ConnectState::Connected;
            session.locked = false;
            break;
        // Lock and unlock only touch the flag, not the state, so even a disconnected session can
        // be locked.
        case SessionChange::SessionLock:
            session.locked = true;
            break;
        case SessionChange::SessionUnlock:
            session.locked = false;
            break;
    }
    return std::nullopt;
}

int Event(SessionChange change, const Args& args) {
    auto id = ParseNumber(args[1]);
    // Only logon takes a third argument, the user name. args[1] exists because SessionVerb
    // requires two arguments.
    if (!id || args.size() > 3 || (args.size() == 3 && change != SessionChange::SessionLogon)) {
        PrintUsage(stderr);
        return 2;
    }
    std::optional<std::string_view> user;
    if (args.size() == 3) {
        user = args[2];
    }
    // Held while the notice goes out too, so that every listener sees the changes of
    // concurrent senders in the order the session went through them.
    machine::MachineLock lock("sessions");
    auto session = machine::ReadSession(*id);
    if (!session) {
        return Fail("no session " + std::to_string(*id));
    }
    if (auto error = Apply(change, *session, user)) {
        return Fail(*error);
    }
    if (!machine::WriteSession(*session)) {
        return Fail("cannot write session " + std::to_string(*id));
    }
    auto delivery = machine::DeliverSessionNotice(uint32_t(change), *id);
    // The delivered count is printed even when some listeners failed; the failure count then
    // follows on stderr with exit code 1.
    std::printf("%u\n", delivery.delivered);
    if (delivery.failed != 0) {
        return Fail(std::to_string(delivery.failed) + " listeners did not take the notice");
    }
    return 0;
}

}  // namespace

int SessionVerb(const Args& args) {
    if (args.size() >= 2 && args[0] == "add") {
        return Add(args);
    }
    if (args.size() == 1 && args[0] == "list") {
        return List();
    }
    // Event words are only tried after add and list. Anything else gets usage and exit 2.
    for (const auto& event : kEvents) {
        if (args.size() >= 2 && args[0] == event.name) {
            return Event(event.change, args);
        }
    }
    PrintUsage(stderr);
    return 2;
}

}  // namespace tv::tvmachine
