/*
 * Builds a simulated machine for the key-data tests and gives them the writer's side of a key's
 * memory. The constructor writes the settings and a session record that the token code reads, then
 * empties the local key store. After that, store() picks by place the store that both the writers
 * and the token use. Every writer and reader finds the key by serial through store().numberOf, so
 * Plug must come first. For remote keys, StartPeer runs the peer on a thread that the destructor
 * stops and joins.
 */
#include "key_data_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "machine/machine_sessions.h"
#include "tests/support/test_machine.h"

namespace tv::test {

KeyDataMachine::KeyDataMachine(KeyPlace place) : place_(place) {
    // This function-local static is shared by every fixture in the process, so each fixture gets a
    // new session number: 301, then 302, and so on.
    static uint32_t next = 300;
    session_ = ++next;
    TestMachine();
    SetSetting("AppLoginKey", "00112233445566778899aabbccddeeff");
    SetMachineProperty("windows_version", "10.0");
    // Writes the key-memory settings as installation settings, so keyfill's own loaders read the
    // same values that TestKeyMemorySettings returns.
    for (const auto& [name, value] : TestKeyMemorySettingTexts()) {
        SetSetting(name, value);
    }

    machine::SessionRecord record;
    record.id = session_;
    record.user = "keyuser";
    record.winStation = place == KeyPlace::Remote ? "RDP-Tcp#1" : "Console";
    record.protocol =
        place == KeyPlace::Remote ? machine::kRemoteDesktopProtocol : machine::kConsoleProtocol;
    record.state = machine::ConnectState::Active;
    machine::WriteSession(record);
    ::setenv("TV_SESSION", std::to_string(session_).c_str(), 1);
    // Every fixture starts with an empty local store, whatever an earlier fixture plugged.
    std::filesystem::remove_all(machine::KeyStore::Local().folder());
}

KeyDataMachine::~KeyDataMachine() {
    // Only StartPeer sets server_; stopping the server lets run() return, so the join can finish.
    if (server_) {
        server_->stop();
        thread_->Join("the client-side peer to stop");
    }
}

machine::KeyStore KeyDataMachine::store() const {
    return place_ == KeyPlace::Remote ? machine::KeyStore::Client(session_)
                                      : machine::KeyStore::Local();
}

void KeyDataMachine::Plug(const standin::SimulatedKey& key) {
    store().plug(key);
}

void KeyDataMachine::StartPeer(peer::PeerFault fault) {
    server_ = std::make_unique<peer::PeerServer>(session_, fault);
    if (!server_->listen()) {
        throw std::runtime_error("the client-side peer cannot listen");
    }
    thread_.emplace([this] { server_->run(); });
}

void KeyDataMachine::WriteSlotPlaintext(uint32_t serial, int slot, const char* pin,
                                        std::vector<uint8_t> plaintext, bool keyCiphered) {
    // The callback edits the stored key in place through the store and returns true.
    store().update(store().numberOf(serial), [&](standin::SimulatedKey& key) {
        SealSlotOnKey(key, slot, pin, std::move(plaintext), keyCiphered);
        return true;
    });
}

void KeyDataMachine::WriteSlotText(uint32_t serial, int slot, const char* pin,
                                   std::string_view text) {
    WriteSlotPlaintext(serial, slot, pin, PlaintextOf(text));
}

void KeyDataMachine::WriteWords(uint32_t serial, uint16_t first, std::span<const uint32_t> words) {
    store().update(store().numberOf(serial), [&](standin::SimulatedKey& key) {
        std::copy(words.begin(), words.end(), key.memory.begin() + first);
        return true;
    });
}

void KeyDataMachine::WriteMax(uint32_t serial, int32_t max) {
    const auto key = MakePinKey(TestKeyMemorySettings().pinMax, serial, kTestAccessCode);
    // The maximum is sealed as the block {0, max} under the PIN-maximum key, which is made from
    // the test settings, the serial and the test access code.
    WriteWords(serial, kPinMaxWord, SealPinBlock({0, max}, serial, key));
}

void KeyDataMachine::WriteCount(uint32_t serial, int32_t count) {
    const auto key = MakePinKey(TestKeyMemorySettings().pinCounter, serial, kTestAccessCode);
    // The counter block carries a fixed first word here, not a time.
    WriteWords(serial, kPinCounterWord, SealPinBlock({12345, count}, serial, key));
}

std::vector<uint32_t> KeyDataMachine::Words(uint32_t serial, uint16_t first, uint16_t count) const {
    auto key = store().key(store().numberOf(serial));
    // An unplugged or unknown serial gives an empty vector, so callers that read with at() throw
    // instead of reading stale words.
    if (!key) {
        return {};
    }
    return std::vector<uint32_t>(key->memory.begin() + first, key->memory.begin() + first + count);
}

std::optional<PinBlock> KeyDataMachine::Counter(uint32_t serial) const {
    const auto words = Words(serial, kPinCounterWord, 2);
    const PinWords stored{words.at(0), words.at(1)};
    // Unset words mean the counter was never written; the token tests read that as a count of 0.
    if (PinWordsUnset(stored)) {
        return std::nullopt;
    }
    const auto key = MakePinKey(TestKeyMemorySettings().pinCounter, serial, kTestAccessCode);
    return OpenPinBlock(stored, serial, key);
}

}  // namespace tv::test
