"""Known answers for pinrelay's one-time code, worked from its definition alone (no code of the
project): the plain block {t, (PIN value + t mod 100000000) mod 2^32}, the key's cipher, then XTEA
under {host word 0, host word 1, serial, access code}.

    pin_code_vectors.py            prints pin_code_vectors.h (the test's fake key)
    pin_code_vectors.py --check H  exits 1 when H differs from what it would print
    pin_code_vectors.py --verify PIN FROM TO CODE SERIAL CIPHER HOST0 HOST1 ACCESS
        exits 0 when CODE is the code of PIN (its value) for a second in FROM..TO, made on a
        simulated key with that serial number and cipher key (16 bytes in hex, little-endian
        words, as `tvmachine key plug --cipher` takes it); what follows the two numbers (the
        line feed as a dialog field's reader gives it) is not looked at

    python3 tests/pinrelay/pin_code_vectors.py > tests/pinrelay/pin_code_vectors.h
"""

import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from known_answers import M, emit, simulated_key_encipher, xtea_encipher  # noqa: E402

HOST_WORDS = (0x11111111, 0x22222222)
SERIAL = 305419896
ACCESS_CODE = 7351
# PIN text, its value (worked by hand), time, what the case shows.
CASES = [
    ("1234", 1234, 1712345678, ""),
    ("0", 0, 1700000000, "word 1 is t mod 100000000, here 0"),
    ("0", 0, 1712345678, ""),
    ("99999999", 99999999, 1712345678, "word 1 at or above 100000000"),
    ("4000000000", 4000000000, 1799999999, "word 1 at or above 100000000"),
    ("4294967000", 4294967000, 1712345678, "the sum wraps modulo 2^32"),
    ("4294967295", 4294967295, 1799999999, "the sum wraps modulo 2^32"),
    ("12345678901", 4294967295, 1799999999, "over 32 bits: 4294967295"),
    ("12345678901", 4294967295, 1712345678, ""),
    ("99999999999999999999999", 4294967295, 1712345678, ""),
    ("   42", 42, 1712345678, "leading blanks skipped"),
    ("42abc", 42, 1712345678, "stops at the first non-digit"),
    ("0042", 42, 1712345678, ""),
    ("5", 5, 4294967296 + 7, "only the low 32 bits of the time count"),
]


def fake_key_cipher(v, _key):
    """The fake key of pin_code_test.cpp."""
    rotated = ((v[1] << 7) | (v[1] >> 25)) & M
    return v[0] ^ 0xA5A5A5A5, (rotated + 0x01020304) & M


def plain_block(pin_value, t):
    t &= M
    return t, (pin_value + t % 100000000) & M


def code(block, key_cipher, key, host_words, serial, access_code):
    block = key_cipher(block, key)
    block = xtea_encipher(block, (host_words[0], host_words[1], serial, access_code))
    return f"{block[0]}-{block[1]}"


def header():
    out = [
        "// Known answers for the one-time code, made by pin_code_vectors.py beside this file;",
        "// regenerate with",
        "//   python3 tests/pinrelay/pin_code_vectors.py > tests/pinrelay/pin_code_vectors.h",
        "#pragma once",
        "// clang-format off",
        "",
        "#include <cstdint>",
        "",
        "namespace tv::pinrelay::vectors {",
        "",
        f"constexpr uint32_t kHostWord0 = 0x{HOST_WORDS[0]:08X};",
        f"constexpr uint32_t kHostWord1 = 0x{HOST_WORDS[1]:08X};",
        f"constexpr int32_t kSerial = {SERIAL};",
        f"constexpr int32_t kAccessCode = {ACCESS_CODE};",
        "",
        "// The PIN text, the time, the plain block's word 1 that the key receives, the code text.",
        "struct CodeVector {",
        "    const char* pin;",
        "    int64_t time;",
        "    uint32_t word1;",
        "    const char* code;",
        "};",
        "",
        "constexpr CodeVector kCodes[] = {",
    ]
    for pin, value, t, note in CASES:
        block = plain_block(value, t)
        text = code(block, fake_key_cipher, None, HOST_WORDS, SERIAL, ACCESS_CODE)
        line = f"    {{\"{pin}\", {t}, {block[1]}u, \"{text}\\n\"}},"
        out.append(f"{line}  // {note}" if note else line)
    out += ["};", "", "}  // namespace tv::pinrelay::vectors", ""]
    return "\n".join(out)


def verify(args):
    pin, first, last = (int(a) for a in args[:3])
    numbers = re.match(r"\d+-\d+", args[3])
    serial, cipher = int(args[4]), struct.unpack("<4I", bytes.fromhex(args[5]))
    host_words, access_code = (int(args[6]), int(args[7])), int(args[8])
    for t in range(first, last + 1):
        made = code(plain_block(pin, t), simulated_key_encipher, cipher, host_words, serial,
                    access_code)
        if numbers and numbers.group() == made:
            print(f"the code of t={t}")
            return 0
    print(f"{args[3]!r} is no code of PIN {pin} for t in {first}..{last}")
    return 1


if __name__ == "__main__":
    if len(sys.argv) == 11 and sys.argv[1] == "--verify":
        sys.exit(verify(sys.argv[2:]))
    emit(header(), "pin_code_vectors.py")
