/*
 * Implements the key and client verbs. Each verb picks a KeyStore, either the machine's own or a
 * session's client, and dispatches on the first argument. Plug builds a SimulatedKey from the
 * serial and options, stores it, then announces it: by a device-arrival broadcast for a local key,
 * or by a connected message to the session's client-side peer. Unplug mirrors plug. Read and list
 * print straight from the store; provision and counter go to the shared key-memory verbs; client
 * notice and end send control requests to the peer. Unmatched verbs print the help text and return
 * 2, and other errors go through Fail.
 */
#include "key_verbs.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/channel/rdt_channel.h"
#include "core/crypto/aes_cbc_rules.h"
#include "key_memory_verbs.h"
#include "machine/device_notice.h"
#include "machine/key_store.h"
#include "tv/platform/installation_settings.h"

namespace tv::tvmachine {
namespace {

using machine::KeyStore;
using standin::SimulatedKey;

// A key's own cipher unless --cipher names one: a mix of the serial number.
void DefaultCipher(SimulatedKey& key) {
    // Used unless --cipher overrides it, so a key plugged with only a serial still has a cipher
    // key derived from that serial.
    key.cipherKey[0] = key.serial;
    key.cipherKey[1] = key.serial ^ 0x5A5A5A5Au;
    key.cipherKey[2] = ~key.serial;
    key.cipherKey[3] = 0x0E500002u;
}

// SERIAL [--memory FILE] [--cipher HEX32]
std::optional<SimulatedKey> KeyFromArgs(const Args& args, size_t at) {
    // `at` is where the serial sits: 1 for key plug, and 2 for client plug, after the session.
    if (args.size() <= at) {
        Fail("a serial number is needed");
        return std::nullopt;
    }
    auto serial = ParseNumber(args[at]);
    // Only 1 to 2147483647 is accepted, so a serial is never 0 and always fits a signed 32-bit
    // value.
    if (!serial || *serial == 0 || *serial > 0x7FFFFFFFu) {
        Fail("serial numbers are 1 to 2147483647");
        return std::nullopt;
    }
    SimulatedKey key;
    key.serial = *serial;
    DefaultCipher(key);
    // Options come in name-value pairs, and a trailing name without its value fails. If an option
    // is repeated, the later one wins.
    for (size_t i = at + 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            Fail("missing value after " + std::string(args[i]));
            return std::nullopt;
        }
        if (args[i] == "--memory") {
            std::ifstream in{std::string(args[i + 1])};
            std::stringstream text;
            text << in.rdbuf();
            // The stream is tested after the read, so a missing or unreadable file fails here in
            // the same way as an unparsable image.
            auto memory = in ? standin::ParseMemoryImage(text.str()) : std::nullopt;
            if (!memory) {
                Fail("cannot read a memory image from " + std::string(args[i + 1]));
                return std::nullopt;
            }
            key.memory = std::move(*memory);
        } else if (args[i] == "--cipher") {
            auto words = standin::ParseMemoryImage(args[i + 1]);
            // The hex must be exactly 32 digits, which is 16 bytes or four words. These words
            // become the cipher key in the order parsed.
            if (!words || args[i + 1].size() != 32) {
                Fail("--cipher takes 16 bytes in hex");
                return std::nullopt;
            }
            std::copy(words->begin(), words->begin() + 4, key.cipherKey);
        } else {
            Fail("unknown option " + std::string(args[i]));
            return std::nullopt;
        }
    }
    return key;
}

int List(const KeyStore& store) {
    // Key numbers run from 1 to count. Numbers whose key is gone return nothing and are skipped,
    // so the list can have gaps.
    for (int number = 1; number <= store.count(); ++number) {
        if (auto key = store.key(number)) {
            std::printf("%d\t%u\n", number, key->serial);
        }
    }
    return 0;
}

// FIRST COUNT of the key with that serial number: one word per line, "word\tvalue" in hex.
int Read(const KeyStore& store, const Args& args) {
    // args[0] is the verb slot; for the client verb it holds the session, so args[1] is always the
    // serial. Each number is parsed only once the one before it has parsed.
    auto serial = args.size() == 4 ? ParseNumber(args[1]) : std::nullopt;
    auto first = serial ? ParseNumber(args[2]) : std::nullopt;
    auto count = first ? ParseNumber(args[3]) : std::nullopt;
    if (!count) {
        return Fail("usage: key read SERIAL FIRST COUNT");
    }
    const int number = store.numberOf(*serial);
    auto key = number != 0 ? store.key(number) : std::nullopt;
    if (!key) {
        return Fail("no key " + std::string(args[1]));
    }
    // Summed in 64 bits so FIRST plus COUNT cannot wrap. In 32 bits, first 4294967295 with count 2
    // would wrap to 1 and pass the check.
    if (uint64_t(*first) + *count > key->memory.size()) {
        return Fail("beyond the key's memory");
    }
    for (uint32_t w = *first; w < *first + *count; ++w) {
        std::printf("%u\t%08x\n", w, key->memory[w]);
    }
    return 0;
}

// The peer's notice on the channel: u32, 16-byte IV, s32 length and the plaintext sealed with
// PKCS#7 padding, which always adds to it; unsealed, the plaintext alone.
size_t NoticeSize(size_t plaintext, bool unsealed) {
    // The header of a u32, a 16-byte IV and an s32 length is 4+16+4 = 24 bytes. Sealed sizes: 0
    // plaintext bytes give 24+16 = 40, while 16 or 20 bytes both give 24+32 = 56.
    constexpr size_t kNoticeHeader = 24;
    return unsealed ? plaintext
                    : kNoticeHeader + (plaintext / kAesBlockLength + 1) * kAesBlockLength;
}

// notice SESSION HEX [--wrong-key] [--length N] [--unsealed]: the peer's control request
// "notice HEX[ wrong-key][ length=N][ unsealed]", for a notice that fits one channel message.
int RawNotice(uint32_t session, const Args& args) {
    // args[2] is HEX. It is forwarded as typed in the request, so it is parsed here only to check
    // it and to size the notice.
    auto plaintext = platform::ParseSettingBytes(args[2]);
    if (!plaintext) {
        return Fail("the plaintext is hexadecimal bytes");
    }
    bool wrongKey = false;
    bool unsealed = false;
    std::optional<std::string_view> length;
    for (size_t i = 3; i < args.size(); ++i) {
        // The argument after each option is parsed on every pass, but only --length uses it. That
        // value must be a whole signed 32-bit decimal number.
        int32_t number = 0;
        const std::string_view value = i + 1 < args.size() ? args[i + 1] : std::string_view();
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (args[i] == "--wrong-key") {
            wrongKey = true;
        } else if (args[i] == "--unsealed") {
            unsealed = true;
        } else if (args[i] == "--length" && !value.empty() && error == std::errc() &&
                   end == value.data() + value.size()) {
            length = value;
            // Skips the consumed value so it is not taken as the next option.
            ++i;
        } else {
            return Fail("usage: client notice SESSION HEX [--wrong-key] [--length N] [--unsealed]");
        }
    }
    // Checked against one channel message here, so an oversize notice is refused before the peer
    // is asked to send it.
    const size_t size = NoticeSize(plaintext->size(), unsealed);
    if (size > kMaxChannelMessage) {
        return Fail("a notice of " + std::to_string(size) +
                    " bytes does not fit one channel message (at most " +
                    std::to_string(kMaxChannelMessage) + " bytes)");
    }
    // The length value is sent exactly as typed, once it has passed the integer check.
    std::string request = "notice " + std::string(args[2]);
    if (wrongKey) {
        request += " wrong-key";
    }
    if (length) {
        request += " length=" + std::string(*length);
    }
    if (unsealed) {
        request += " unsealed";
    }
    // A false send means no client-side peer answers for the session, and it is reported as the
    // failure.
    return machine::SendClientPeerControl(session, request)
               ? 0
               : Fail("no client-side peer runs for session " + std::string(args[1]));
}

}  // namespace

void PrintKeyUsage(std::FILE* out) {
    std::fputs(R"(USB keys:
  key plug SERIAL [--memory FILE] [--cipher HEX32]
      Plugs a key into the machine's port 85 and sends the arrival notice to every key-arrival
      window. FILE holds its memory from word 0 as hexadecimal bytes in wire order, 4 per
      little-endian word (the rest is zero); HEX32 is the key's own cipher key, 16 bytes
      (default: made from the serial number).
  key unplug SERIAL
      Pulls the key and sends the removal notice.
  key list
      The keys on port 85 in key-number order: key number, serial number.
  key read SERIAL FIRST COUNT
      Words of the key's memory: word number, value as a number (8 hexadecimal digits).
  key provision SERIAL slot N PIN TEXT
      Writes Data slot N (1..8) as the key's own software does: the text (at most 192 bytes)
      behind the magic "vnl", its first 192 bytes enciphered by the key, then sealed with
      AES-256-CBC under the slot key of N and PIN. Uses the installation settings of the key
      memory and KeyAccessCode.
  key provision SERIAL max COUNT
      Sets the maximum wrong-PIN count (words 9-10).
  key provision SERIAL credential blank|set
      Empties the credential area (words 114-385), so the key counts as blank, or fills it.
  key counter SERIAL
      The wrong-PIN counter (words 11-12) deciphered: "count", N, "time", the seconds since
      1970 of its last change, or "never" for a counter never written.
  client plug SESSION SERIAL [--memory FILE] [--cipher HEX32]
      Plugs a key into the remote-desktop client of SESSION; its client-side peer sends
      "connected".
  client unplug SESSION SERIAL
      Pulls it; the peer sends "disconnected".
  client list SESSION
  client read SESSION SERIAL FIRST COUNT
  client provision SESSION SERIAL ...
  client counter SESSION SERIAL
      As key list, key read, key provision and key counter, for the client's keys.
  client end SESSION
      The remote connection ends: the peer sends "RDTDisconnected" and stops.
  client notice SESSION HEX [--wrong-key] [--length N] [--unsealed]
      The peer sends one notice whose plaintext is the bytes HEX (hexadecimal, "" for none),
      sealed under a wrong key with --wrong-key, its length field N (signed decimal) with
      --length; with --unsealed the bytes HEX alone are the whole channel message (an empty
      message for ""): for testing the readers. A notice that does not fit one channel
      message (1600 bytes; sealed, 24 bytes more and the padding) is refused.
      (The peer: clientpeer --session SESSION [--fault NAME] [--names version|all], started
      by the test or script; it offers the channel names of the machine's Windows version.)
)",
               out);
}

int KeyVerb(const Args& args) {
    // Local() is the store behind port 85, and every branch below works on it.
    const KeyStore store = KeyStore::Local();
    if (args.size() >= 2 && args[0] == "plug") {
        auto key = KeyFromArgs(args, 1);
        if (!key) {
            return 1;
        }
        if (!store.plug(*key)) {
            return Fail("cannot plug the key");
        }
        // The arrival is broadcast only after the store has accepted the key, and the interface is
        // named by the serial.
        machine::BroadcastDeviceNotice(
            {machine::kDeviceArrival, machine::KeyInterfaceName(key->serial)});
        return 0;
    }
    if (args.size() == 2 && args[0] == "unplug") {
        auto serial = ParseNumber(args[1]);
        if (!serial || !store.unplug(*serial)) {
            return Fail("no key " + std::string(args[1]));
        }
        machine::BroadcastDeviceNotice(
            {machine::kDeviceRemoveComplete, machine::KeyInterfaceName(*serial)});
        return 0;
    }
    if (args.size() == 1 && args[0] == "list") {
        return List(store);
    }
    // Read gets the whole argument list, so "read" sits in the slot where client read has the
    // session.
    if (!args.empty() && args[0] == "read") {
        return Read(store, args);
    }
    if (!args.empty() && args[0] == "provision") {
        // The verb is dropped so that ProvisionKey and ShowCounter see the serial first.
        return ProvisionKey(store, Args(args.begin() + 1, args.end()));
    }
    if (!args.empty() && args[0] == "counter") {
        return ShowCounter(store, Args(args.begin() + 1, args.end()));
    }
    PrintKeyUsage(stderr);
    return 2;
}

int ClientVerb(const Args& args) {
    // Every client form has the session second. A missing or non-numeric session prints the help
    // text and returns 2.
    auto session = args.size() >= 2 ? ParseNumber(args[1]) : std::nullopt;
    if (!session) {
        PrintKeyUsage(stderr);
        return 2;
    }
    const KeyStore store = KeyStore::Client(*session);
    // The peer may not run yet; the key is the client's all the same.
    if (args.size() >= 3 && args[0] == "plug") {
        auto key = KeyFromArgs(args, 2);
        if (!key) {
            return 1;
        }
        if (!store.plug(*key)) {
            return Fail("cannot plug the key");
        }
        machine::SendClientPeerControl(*session, "connected");
        return 0;
    }
    if (args.size() == 3 && args[0] == "unplug") {
        auto serial = ParseNumber(args[2]);
        if (!serial || !store.unplug(*serial)) {
            return Fail("no key " + std::string(args[2]));
        }
        machine::SendClientPeerControl(*session, "disconnected");
        return 0;
    }
    if (args.size() == 2 && args[0] == "list") {
        return List(store);
    }
    if (args.size() == 5 && args[0] == "read") {
        // Dropping only the verb leaves the session in the place where Read expects the verb, so
        // Read's args[1] is the serial.
        return Read(store, Args(args.begin() + 1, args.end()));
    }
    if (args.size() >= 3 && args[0] == "notice") {
        // RawNotice takes the full argument list: the session at index 1 and HEX at index 2.
        return RawNotice(*session, args);
    }
    if (args[0] == "provision") {
        // Both the verb and the session are dropped, leaving SERIAL first.
        return ProvisionKey(store, Args(args.begin() + 2, args.end()));
    }
    if (args[0] == "counter") {
        return ShowCounter(store, Args(args.begin() + 2, args.end()));
    }
    if (args.size() == 2 && args[0] == "end") {
        // Unlike plug and unplug, end fails when no peer takes the request.
        return machine::SendClientPeerControl(*session, "end")
                   ? 0
                   : Fail("no client-side peer runs for session " + std::string(args[1]));
    }
    PrintKeyUsage(stderr);
    return 2;
}

}  // namespace tv::tvmachine
