#pragma once

// Made by tests/interop/wire_vectors.py, the suite's wire formats written from their
// tables with Python; do not edit. Byte strings are hexadecimal.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tv::vectors {

inline std::vector<uint8_t> Bytes(std::string_view hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        bytes.push_back(uint8_t(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return bytes;
}

// Logon record and administrator query.
inline constexpr char kRecordSerial[] = "314159265358979";
inline constexpr int16_t kRecordSlot = 258;
inline constexpr char kRecordSid[] = "S-1-5-21-3623811015-3361044348-30300820-1013";
inline constexpr char kRecordDomain[] = "VONEL";
inline constexpr char kLogonRecord[] =
    "70696e670f00000033313431353932363533353839373902012c000000532d31"
    "2d352d32312d333632333831313031352d333336313034343334382d33303330"
    "303832302d3130313305000000564f4e454c";
inline constexpr uint32_t kQuerySession = 0x01020304;
inline constexpr char kAdministratorQuery[] = "7265713504030201";

// Key notices under the shipped NoticeChannelKey: "disconnected" behind an 8-byte
// channel header, "RDTDisconnected" without one.
inline constexpr char kNoticeChannelKey[] =
    "3e91c5a7d2046b8f1a5ce3097b6d28f40c8a1e5397b2d64f0e5a91c3d7b4f268";
inline constexpr char kDisconnectedNotice[] =
    "eeeeeeeeeeeeeeee44332211a0a1a2a3a4a5a6a7a8a9aaabacadaeaf10000000"
    "1638eb5a80891ea68b1ec5809d75bd35";
inline constexpr char kRdtDisconnectedNotice[] =
    "44332211a0a1a2a3a4a5a6a7a8a9aaabacadaeaf100000007157b908d2c09537"
    "acbedac7e19668ee";

// Key event message under the shipped EventKey.
inline constexpr char kEventKey[] = "c47a0e1d9f3b5286a1d40c7e6b2f9385";
inline constexpr uint32_t kEventTick = 0x12345678;
inline constexpr uint32_t kKeyDisconnectedCode = 2846119714u;
inline constexpr char kKeyEventMessage[] = "d7446a88870a9c7c";

// appLogin: the own public blob is that of the P-521 generator, the peer's that of its
// double; the echo is the challenge under the shipped AppLoginKey.
inline constexpr char kAppLoginKey[] = "5b1e93c07a2f4d6816c8e0b95a3d72f4";
inline constexpr char kChallenge[] = "0f1e2d3c4b5a6978";
inline constexpr char kOwnPublicBlob[] =
    "45434b354200000000c6858e06b70404e9cd9e3ecb662395b4429c648139053f"
    "b521f828af606b4d3dbaa14b5e77efe75928fe1dc127a2ffa8de3348b3c1856a"
    "429bf97e7e31c2e5bd66011839296a789a3bc0045c8a5fb42c7d1bd998f54449"
    "579b446817afbd17273e662c97ee72995ef42640c550b9013fad0761353c7086"
    "a272c24088be94769fd16650";
inline constexpr char kPeerPublicBlob[] =
    "45434b354200000000433c219024277e7e682fcb288148c282747403279b1ccc"
    "06352c6e5505d769be97b3b204da6ef55507aa104a3a35c5af41cf2fa364d60f"
    "d967f43e3933ba6d783d00f4bb8cc7f86db26700a7f3eceeeed3f0b5c6b5107c"
    "4da97740ab21a29906c42dbbb3e377de9f251f6b93937fa99a3248f4eafcbe95"
    "edc0f4f71be356d661f41b02";
inline constexpr char kAppLoginRequest[] =
    "000000000e008c0045434b354200000000c6858e06b70404e9cd9e3ecb662395"
    "b4429c648139053fb521f828af606b4d3dbaa14b5e77efe75928fe1dc127a2ff"
    "a8de3348b3c1856a429bf97e7e31c2e5bd66011839296a789a3bc0045c8a5fb4"
    "2c7d1bd998f54449579b446817afbd17273e662c97ee72995ef42640c550b901"
    "3fad0761353c7086a272c24088be94769fd166500f1e2d3c4b5a6978";
inline constexpr uint32_t kSessionId = 0x5EED0001;
inline constexpr char kAppLoginAnswer[] =
    "00000100ed5e8c0045434b354200000000433c219024277e7e682fcb288148c2"
    "82747403279b1ccc06352c6e5505d769be97b3b204da6ef55507aa104a3a35c5"
    "af41cf2fa364d60fd967f43e3933ba6d783d00f4bb8cc7f86db26700a7f3ecee"
    "eed3f0b5c6b5107c4da97740ab21a29906c42dbbb3e377de9f251f6b93937fa9"
    "9a3248f4eafcbe95edc0f4f71be356d661f41b024e558f30baa4a35e";

// Sealed envelope under a 20-byte session key and a fixed IV.
inline constexpr char kSessionKey[] = "8a5f3c1e9d7b2046e1c3a5f70819b2d4c6e8fa13";
inline constexpr char kSealIv[] = "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf";
inline constexpr char kRequestPayload[] = "0c000000";
inline constexpr char kSealedRequest[] =
    "0100ed5ec0c1c2c3c4c5c6c7c8c9cacbcccdcecf10000000114deab3d81dfcca"
    "16eb948309d3450c";
inline constexpr char kReplyPayload[] = "0300";
inline constexpr char kSealedReply[] = "000010000000d52200d2c7739c430280b5c3480f0b2d";

}  // namespace tv::vectors
