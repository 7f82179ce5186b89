/*
 * Keeps one entry per key found, either from USB key access with a loaded access code or from the
 * remote token session. Refresh rebuilds the entries from scratch, while the key thread changes
 * them in place on arrivals and removals. Readers get copies under the rebuild mutex.
 * InitTokenList does the first fill and starts whatever keeps the list current. Release stops
 * those parts before it frees the entries.
 */
#include "warden/token_list.h"

#include <cstdio>

#include "core/key/key_access_code.h"
#include "core/key/usb_key_access.h"
#include "warden/key_window.h"

namespace tv {

namespace {

// Holds a mutex for a scope when there is one. A mutex abandoned by another process counts as
// taken, and a failed wait does not stop the work.
class OptionalMutexLock {
  public:
    // A null mutex means no lock, so the same code runs whether or not the named mutex could be
    // made.
    explicit OptionalMutexLock(platform::NamedMutex* mutex) {
        if (mutex != nullptr) {
            lock_.emplace(*mutex);
        }
    }

  private:
    std::optional<platform::MutexLock> lock_;
};

}  // namespace

TokenList::TokenList(std::optional<platform::NamedMutex> rebuildMutex, bool remote,
                     const DisconnectDecision& decision, const WardenTimings& timings)
    : remote_(remote),
      rebuildMutex_(std::move(rebuildMutex)),
      decision_(decision),
      timings_(timings) {}

TokenList::~TokenList() {
    if (!released_) {
        Release();
    }
}

void TokenList::FreeEntries() {
    entries_.clear();
}

// A failed load keeps the code from an earlier load. If no load has ever worked, nothing is
// listed.
void TokenList::LocalEnumeration() {
    if (auto code = LoadKeyAccessCode()) {
        keyAccessCode_ = code;
    }
    if (!keyAccessCode_) {
        return;
    }
    const UsbKeyAccess keys(*keyAccessCode_);
    keys.init();
    const int16_t count = keys.count();
    // Key numbers start at 1, and non-positive serials are skipped. With count 3 and serials 11,
    // 0, 42, the entries are 11 as key 1 and 42 as key 3.
    for (int k = 1; k <= count; ++k) {
        const int32_t serial = keys.serial(uint16_t(k));
        if (serial > 0) {
            entries_.push_back(
                std::make_unique<TokenEntry>(TokenEntry{this, uint32_t(serial), uint16_t(k)}));
        }
    }
}

void TokenList::RemoteEnumeration() {
    if (!remoteSession_) {
        return;
    }
    // Remote indices start at 0, and a record is taken only when getTokenInfo returns 1. Its own
    // index becomes the key number.
    const int16_t count = int16_t(remoteSession_->getTokenCount(0));
    for (int i = 0; i < count; ++i) {
        TokenInfoRecord record;
        if (remoteSession_->getTokenInfo(uint16_t(i), record) == 1) {
            entries_.push_back(
                std::make_unique<TokenEntry>(TokenEntry{this, record.serial, record.index}));
        }
    }
}

int TokenList::Refresh() {
    // Clearing and enumerating under one lock means readers see either the old list or the new
    // one, never a half-built list.
    OptionalMutexLock lock(rebuildMutex());
    FreeEntries();
    if (remote_) {
        RemoteEnumeration();
    } else {
        LocalEnumeration();
    }
    return Count();
}

void TokenList::AddTokensOnArrival(platform::NamedMutex* detectMutex) {
    // Taken before the rebuild mutex, in the documented lock order.
    OptionalMutexLock detect(detectMutex);
    OptionalMutexLock lock(rebuildMutex());
    if (!keyAccessCode_) {
        return;
    }
    const UsbKeyAccess keys(*keyAccessCode_);
    const int16_t count = keys.count();
    for (int k = 1; k <= count; ++k) {
        const int32_t serial = keys.serial(uint16_t(k));
        if (serial <= 0) {
            continue;
        }
        TokenEntry* listed = nullptr;
        // Matching by serial keeps each key listed once; a listed key only gets its new number.
        for (auto& entry : entries_) {
            if (entry->serial == uint32_t(serial)) {
                listed = entry.get();
                break;
            }
        }
        if (listed != nullptr) {
            listed->keyNumber = uint16_t(k);
        } else {
            entries_.push_back(
                std::make_unique<TokenEntry>(TokenEntry{this, uint32_t(serial), uint16_t(k)}));
        }
    }
}

int TokenList::RefreshTokensOnRemoval(platform::NamedMutex* detectMutex) {
    OptionalMutexLock detect(detectMutex);
    OptionalMutexLock lock(rebuildMutex());
    // No access code, no keys, or a negative count all empty the list, and that count is returned.
    const int16_t count = keyAccessCode_ ? UsbKeyAccess(*keyAccessCode_).count() : int16_t(0);
    if (count <= 0) {
        FreeEntries();
        return count;
    }
    const UsbKeyAccess keys(*keyAccessCode_);
    // Slot 0 stays unused, so index k is key number k.
    std::vector<int32_t> serials(size_t(count) + 1, 0);
    for (int k = 1; k <= count; ++k) {
        serials[size_t(k)] = keys.serial(uint16_t(k));
    }
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        int found = 0;
        // The first matching key number wins. If entries 11 and 42 are listed and only 42 remains,
        // as key 1, then 11 is erased and 42 becomes key 1.
        for (int k = 1; k <= count && found == 0; ++k) {
            if (serials[size_t(k)] > 0 && uint32_t(serials[size_t(k)]) == (*entry)->serial) {
                found = k;
            }
        }
        if (found != 0) {
            (*entry)->keyNumber = uint16_t(found);
            ++entry;
        } else {
            entry = entries_.erase(entry);
        }
    }
    return count;
}

int TokenList::Release() {
    // Set first, so the destructor does not run Release a second time.
    released_ = true;
    // The reader may be in a refresh or a decision: it ends before the session and the list go.
    eventListener_.reset();
    if (remoteSession_) {
        if (remoteSession_->channel() != nullptr) {
            remoteSession_->release();
        }
        remoteSession_.reset();
    }
    std::printf("tokens release\n");
    // Stopped before the entries are freed, because the key thread's handler works on this list.
    if (keyThread_) {
        keyThread_->Stop();
        keyThread_.reset();
    }
    std::printf("release token left %d\n", Count());
    {
        OptionalMutexLock lock(rebuildMutex());
        FreeEntries();
    }
    std::printf("Tokens released\n");
    return 0;
}

// Callers get a copy and hold no lock after the call returns.
std::vector<uint32_t> TokenList::Serials() {
    OptionalMutexLock lock(rebuildMutex());
    std::vector<uint32_t> serials;
    for (const auto& entry : entries_) {
        serials.push_back(entry->serial);
    }
    return serials;
}

std::vector<TokenEntry> TokenList::Entries() {
    OptionalMutexLock lock(rebuildMutex());
    std::vector<TokenEntry> entries;
    for (const auto& entry : entries_) {
        entries.push_back(*entry);
    }
    return entries;
}

int TokenList::EntryCount() {
    OptionalMutexLock lock(rebuildMutex());
    return Count();
}

int InitTokenList(TokenList& list) {
    if (list.remote_) {
        list.remoteSession_ = std::make_unique<RemoteTokenSession>(ExchangeMutexOwner::Session,
                                                                   list.timings_.channel);
        list.eventListener_ = StartEventListener(
            EventListenerForm::kWarden,
            EventListenerOwner{
                [&list] { return list.Refresh(); },
                [&list](int entries) { return OnTokenDisconnect(list.decision_, list, entries); }});
        // The reader may get a key event while the login waits for TvRemoteConnection: its
        // refresh waits for the finished login and first list instead of listing no key.
        OptionalMutexLock lock(list.rebuildMutex());
        // On failure the listener keeps running and the list stays empty; 0 is returned.
        if (list.remoteSession_->appLogin() != 1) {
            std::printf("appLogin error\n");
            return 0;
        }
        list.RemoteEnumeration();
        return list.Count();
    }
    {
        OptionalMutexLock lock(list.rebuildMutex());
        list.LocalEnumeration();
    }
    // Started after the first fill and outside the lock. A null result means arrivals and removals
    // are not watched.
    list.keyThread_ = KeyWindowThread::Start(list);
    return list.Count();
}

}  // namespace tv
