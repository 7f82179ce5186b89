#pragma once

// keyfill's list of USB keys for one read-and-type command: the keys on this machine's USB port,
// or in a remote-desktop session those of the client machine through a remote token session
// that the manager owns. Built once by Open; deleting the manager lets go of the keys.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/channel/rdt_channel.h"
#include "core/remote/remote_token_session.h"
#include "keyfill/key_memory_settings.h"
#include "keyfill/key_token.h"

namespace tv {

// 1 when keyfill is to use the keys of the remote-desktop client: TargetLocalKey off and the
// own session's client speaks the remote desktop protocol. Asked anew at every call.
int UseRemoteKeys(bool targetLocalKey);

class TokenManager {
  public:
    // `targetLocalKey`: keyfill's setting TargetLocalKey; `timings`: the remote exchanges'.
    explicit TokenManager(bool targetLocalKey, ChannelTimings timings = {});
    // Release, and the remote session should one still be there.
    ~TokenManager();
    TokenManager(const TokenManager&) = delete;
    TokenManager& operator=(const TokenManager&) = delete;

    // Lists the keys; the number listed. Called once.
    int Open();
    int Count() const { return int(tokens_.size()); }
    // Null for an index below 0 or not below Count.
    KeyToken* TokenAt(int index) const;
    KeyToken* FindBySerial(uint32_t serial) const;
    // Deletes the first token with that serial number; nothing when there is none.
    void RemoveBySerial(uint32_t serial);
    // Ends the remote session and deletes every token. Returns 0.
    int Release();

    int remote() const { return remote_; }
    RemoteTokenSession* remoteSession() const { return remoteSession_.get(); }
    // KeyAccessCode, set by Open for local and remote keys alike, so that the counter of a key
    // has the same keys wherever it is plugged.
    const std::optional<int32_t>& keyAccessCode() const { return keyAccessCode_; }
    // Null when the key-memory settings are missing.
    const KeyMemorySettings* keyMemorySettings() const { return settings_ ? &*settings_ : nullptr; }

  private:
    void OpenRemote();
    void OpenLocal();

    std::vector<std::unique_ptr<KeyToken>> tokens_;
    int remote_ = 0;
    std::unique_ptr<RemoteTokenSession> remoteSession_;
    bool targetLocalKey_;
    ChannelTimings timings_;
    std::optional<int32_t> keyAccessCode_;
    std::optional<KeyMemorySettings> settings_;
};

}  // namespace tv
