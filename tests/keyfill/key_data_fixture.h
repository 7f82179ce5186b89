#pragma once

// A simulated machine with one provisioned key, on this machine's USB port or at the
// remote-desktop client of a session of its own (with the client-side peer serving on a
// thread), and the writer's half of the key memory for the tests.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/channel/rdt_channel.h"
#include "key_data_values.h"
#include "keyfill/key_memory_format.h"
#include "keyfill/token_manager.h"
#include "machine/key_store.h"
#include "peer_server.h"
#include "tests/support/bounded_thread.h"

namespace tv::test {

enum class KeyPlace { Local, Remote };

constexpr ChannelTimings kQuickChannel{4, 20, 5000};
class KeyDataMachine {
  public:
    explicit KeyDataMachine(KeyPlace place);
    ~KeyDataMachine();

    // The session is a console session for local keys and a remote-desktop one for remote keys.
    uint32_t session() const { return session_; }
    KeyPlace place() const { return place_; }
    machine::KeyStore store() const;

    void Plug(const standin::SimulatedKey& key);
    // Starts the client-side peer of the session (remote keys).
    void StartPeer(peer::PeerFault fault = peer::PeerFault::None);

    // What the key's software writes.
    void WriteSlotPlaintext(uint32_t serial, int slot, const char* pin,
                            std::vector<uint8_t> plaintext, bool keyCiphered = true);
    void WriteSlotText(uint32_t serial, int slot, const char* pin, std::string_view text);
    void WriteWords(uint32_t serial, uint16_t first, std::span<const uint32_t> words);
    void WriteMax(uint32_t serial, int32_t max);
    void WriteCount(uint32_t serial, int32_t count);
    std::vector<uint32_t> Words(uint32_t serial, uint16_t first, uint16_t count) const;
    // The counter deciphered; nothing for a counter never written.
    std::optional<PinBlock> Counter(uint32_t serial) const;

  private:
    KeyPlace place_;
    uint32_t session_;
    std::unique_ptr<peer::PeerServer> server_;
    std::optional<test::BoundedThread> thread_;
};

}  // namespace tv::test
