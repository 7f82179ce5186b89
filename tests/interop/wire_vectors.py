#!/usr/bin/env python3
"""Known answers for the suite's fixed-layout wire formats, written from the wire tables with
Python and the `cryptography` package and none of the suite's code. Fixed inputs (serials,
keys, IVs, ticks) make every answer a constant.

  wire_vectors.py            prints wire_vectors.h, the header the C++ tests check against
  wire_vectors.py --check H  fails unless H is exactly what this writer prints
"""
import os
import struct
import sys

from cryptography.hazmat.primitives.asymmetric import ec

# The independent client-side peer's AES-256-CBC (PKCS#7, a key shorter than 32 bytes laid over
# 32 bytes of 0xFF).
from independent_peer import aes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from known_answers import logon_record, xtea_encipher_bytes  # noqa: E402

# Installation settings as shipped (resources/installation_settings.txt).
EVENT_KEY = bytes.fromhex("c47a0e1d9f3b5286a1d40c7e6b2f9385")
KEY_DISCONNECTED_CODE = 2846119714
NOTICE_CHANNEL_KEY = bytes.fromhex(
    "3e91c5a7d2046b8f1a5ce3097b6d28f40c8a1e5397b2d64f0e5a91c3d7b4f268")
APP_LOGIN_KEY = bytes.fromhex("5b1e93c07a2f4d6816c8e0b95a3d72f4")


def p521_public_blob(private_value):
    """ECCPUBLICBLOB: u32 magic "ECK5", u32 66, X and Y of 66 bytes, most significant first."""
    public = ec.derive_private_key(private_value, ec.SECP521R1()).public_key().public_numbers()
    return (struct.pack("<II", 0x354B4345, 66) + public.x.to_bytes(66, "big") +
            public.y.to_bytes(66, "big"))


# Logon-notice intake.
RECORD_SERIAL = "314159265358979"
RECORD_SLOT = 258
RECORD_SID = "S-1-5-21-3623811015-3361044348-30300820-1013"
RECORD_DOMAIN = "VONEL"
QUERY_SESSION = 0x01020304


def administrator_query():
    return b"req5" + struct.pack("<I", QUERY_SESSION)


# Key notice: channel header (Windows 8 and later), u32 ignored, IV, s32 n, cipher text.
NOTICE_HEADER = bytes([0xEE] * 8)
NOTICE_IGNORED = 0x11223344
NOTICE_IV = bytes(range(0xA0, 0xB0))


def key_notice(header, plaintext):
    sealed = aes(NOTICE_CHANNEL_KEY, NOTICE_IV, plaintext, decrypt=False)
    return (header + struct.pack("<I", NOTICE_IGNORED) + NOTICE_IV + struct.pack("<i", len(sealed)) +
            sealed)


# Key event message: {tick, code} enciphered as one XTEA block under EventKey.
EVENT_TICK = 0x12345678


def key_event_message():
    return xtea_encipher_bytes(struct.pack("<II", EVENT_TICK, KEY_DISCONNECTED_CODE),
                               struct.unpack("<4I", EVENT_KEY))


# appLogin and the sealed envelope. The own key is the P-521 generator (private value 1), the
# peer's its double.
CHALLENGE = bytes.fromhex("0f1e2d3c4b5a6978")
SESSION_ID = 0x5EED0001
SESSION_KEY = bytes.fromhex("8a5f3c1e9d7b2046e1c3a5f70819b2d4c6e8fa13")
SEAL_IV = bytes.fromhex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecf")
REQUEST_PAYLOAD = struct.pack("<HH", 12, 0)  # count the keys, selector 0
REPLY_PAYLOAD = struct.pack("<H", 3)


def app_login_request():
    blob = p521_public_blob(1)
    return struct.pack("<IHH", 0, 14, len(blob)) + blob + CHALLENGE


def app_login_answer():
    blob = p521_public_blob(2)
    return (struct.pack("<hIh", 0, SESSION_ID, len(blob)) + blob +
            xtea_encipher_bytes(CHALLENGE, struct.unpack("<4I", APP_LOGIN_KEY)))


def sealed_request():
    sealed = aes(SESSION_KEY, SEAL_IV, REQUEST_PAYLOAD, decrypt=False)
    return struct.pack("<I", SESSION_ID) + SEAL_IV + struct.pack("<I", len(sealed)) + sealed


def sealed_reply():
    sealed = aes(SESSION_KEY, SEAL_IV, REPLY_PAYLOAD, decrypt=False)
    return struct.pack("<hI", 0, len(sealed)) + sealed


def hex_constant(name, data):
    text = data.hex()
    if len(text) <= 60:
        return 'inline constexpr char %s[] = "%s";\n' % (name, text)
    lines = ['    "%s"' % text[i:i + 64] for i in range(0, len(text), 64)]
    return "inline constexpr char %s[] =\n%s;\n" % (name, "\n".join(lines))


def header():
    out = [
        "#pragma once\n",
        "\n",
        "// Made by tests/interop/wire_vectors.py, the suite's wire formats written from their\n",
        "// tables with Python; do not edit. Byte strings are hexadecimal.\n",
        "\n",
        "#include <cstdint>\n",
        "#include <string_view>\n",
        "#include <vector>\n",
        "\n",
        "namespace tv::vectors {\n",
        "\n",
        "inline std::vector<uint8_t> Bytes(std::string_view hex) {\n",
        "    std::vector<uint8_t> bytes;\n",
        "    for (size_t i = 0; i + 1 < hex.size(); i += 2) {\n",
        "        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };\n",
        "        bytes.push_back(uint8_t(nibble(hex[i]) << 4 | nibble(hex[i + 1])));\n",
        "    }\n",
        "    return bytes;\n",
        "}\n",
        "\n",
        "// Logon record and administrator query.\n",
        'inline constexpr char kRecordSerial[] = "%s";\n' % RECORD_SERIAL,
        "inline constexpr int16_t kRecordSlot = %d;\n" % RECORD_SLOT,
        'inline constexpr char kRecordSid[] = "%s";\n' % RECORD_SID,
        'inline constexpr char kRecordDomain[] = "%s";\n' % RECORD_DOMAIN,
        hex_constant("kLogonRecord",
                     logon_record(RECORD_SERIAL, RECORD_SLOT, RECORD_SID, RECORD_DOMAIN)),
        "inline constexpr uint32_t kQuerySession = 0x%08X;\n" % QUERY_SESSION,
        hex_constant("kAdministratorQuery", administrator_query()),
        "\n",
        "// Key notices under the shipped NoticeChannelKey: \"disconnected\" behind an 8-byte\n",
        "// channel header, \"RDTDisconnected\" without one.\n",
        hex_constant("kNoticeChannelKey", NOTICE_CHANNEL_KEY),
        hex_constant("kDisconnectedNotice", key_notice(NOTICE_HEADER, b"disconnected")),
        hex_constant("kRdtDisconnectedNotice", key_notice(b"", b"RDTDisconnected")),
        "\n",
        "// Key event message under the shipped EventKey.\n",
        hex_constant("kEventKey", EVENT_KEY),
        "inline constexpr uint32_t kEventTick = 0x%08X;\n" % EVENT_TICK,
        "inline constexpr uint32_t kKeyDisconnectedCode = %du;\n" % KEY_DISCONNECTED_CODE,
        hex_constant("kKeyEventMessage", key_event_message()),
        "\n",
        "// appLogin: the own public blob is that of the P-521 generator, the peer's that of its\n",
        "// double; the echo is the challenge under the shipped AppLoginKey.\n",
        hex_constant("kAppLoginKey", APP_LOGIN_KEY),
        hex_constant("kChallenge", CHALLENGE),
        hex_constant("kOwnPublicBlob", p521_public_blob(1)),
        hex_constant("kPeerPublicBlob", p521_public_blob(2)),
        hex_constant("kAppLoginRequest", app_login_request()),
        "inline constexpr uint32_t kSessionId = 0x%08X;\n" % SESSION_ID,
        hex_constant("kAppLoginAnswer", app_login_answer()),
        "\n",
        "// Sealed envelope under a 20-byte session key and a fixed IV.\n",
        hex_constant("kSessionKey", SESSION_KEY),
        hex_constant("kSealIv", SEAL_IV),
        hex_constant("kRequestPayload", REQUEST_PAYLOAD),
        hex_constant("kSealedRequest", sealed_request()),
        hex_constant("kReplyPayload", REPLY_PAYLOAD),
        hex_constant("kSealedReply", sealed_reply()),
        "\n",
        "}  // namespace tv::vectors\n",
    ]
    return "".join(out)


def main():
    text = header()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            if f.read() != text:
                sys.exit("%s is not what wire_vectors.py writes; run it and compare" % sys.argv[2])
        print("wire vectors: the header is the independent writer's")
        return
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
