#pragma once

// TvWarden2's picture of the keys present in its session: the keys on this machine's USB port
// in a console session, the keys of the remote-desktop client in a remote-desktop session.
// Every change and every reading of the entries holds the rebuild mutex "TvVonel7"; lock order
// "Global\Tolvane2DngDetect", "TvVonel7", "TvRemoteConnection". The first remote fill holds it
// from appLogin to the end of the first enumeration, so a key event that comes while the login
// waits for TvRemoteConnection never lists the keys of a session still logging in (an empty
// list, and a false lock).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/events/event_listener.h"
#include "core/remote/remote_token_session.h"
#include "tv/platform/named_mutex.h"
#include "warden/disconnect_decision.h"
#include "warden/warden_timings.h"

namespace tv {

class TokenList;
class KeyWindowThread;

struct TokenEntry {
    TokenList* owner = nullptr;
    uint32_t serial = 0;
    uint16_t keyNumber = 0;  // local: 1-based key number on port 85; remote: the record's index
};

constexpr char kRebuildMutexName[] = "TvVonel7";

class TokenList {
  public:
    // `rebuildMutex` may be missing (it could not be made): the list then runs unserialised.
    TokenList(std::optional<platform::NamedMutex> rebuildMutex, bool remote,
              const DisconnectDecision& decision, const WardenTimings& timings);
    // Release() when it has not run.
    ~TokenList();
    TokenList(const TokenList&) = delete;
    TokenList& operator=(const TokenList&) = delete;

    // Discards the entries and enumerates the keys again; the number of entries.
    int Refresh();
    // After a key arrival: appends keys not yet listed and updates the key numbers of listed
    // ones. `detectMutex` may be null (it could not be made).
    void AddTokensOnArrival(platform::NamedMutex* detectMutex);
    // After a key removal: drops the entries whose key is gone and updates the key numbers of
    // the others; the number of keys on the port.
    int RefreshTokensOnRemoval(platform::NamedMutex* detectMutex);
    // Ends the key-event reader, the remote token session and the key thread, then frees the
    // entries. Returns 0.
    int Release();

    // The serials in list order, read under the rebuild mutex.
    std::vector<uint32_t> Serials();
    std::vector<TokenEntry> Entries();
    int EntryCount();

    bool remote() const { return remote_; }
    const DisconnectDecision& decision() const { return decision_; }
    const WardenTimings& timings() const { return timings_; }

  private:
    friend int InitTokenList(TokenList& list);

    platform::NamedMutex* rebuildMutex() { return rebuildMutex_ ? &*rebuildMutex_ : nullptr; }
    void FreeEntries();
    void LocalEnumeration();
    void RemoteEnumeration();
    int Count() const { return int(entries_.size()); }

    std::vector<std::unique_ptr<TokenEntry>> entries_;
    std::unique_ptr<KeyWindowThread> keyThread_;
    bool remote_;
    std::unique_ptr<RemoteTokenSession> remoteSession_;
    std::unique_ptr<EventListener> eventListener_;
    std::optional<platform::NamedMutex> rebuildMutex_;
    std::optional<int32_t> keyAccessCode_;
    const DisconnectDecision& decision_;
    WardenTimings timings_;
    bool released_ = false;
};

// Fills the list for the first time and sets up what keeps it current: in a remote-desktop
// session the remote token session, its appLogin and the key-event reader; in a console
// session the key-arrival thread. The number of entries.
int InitTokenList(TokenList& list);

}  // namespace tv
