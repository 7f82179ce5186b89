"""Known answers for pinrelay's one-time code, worked from its definition alone (no code of the
project): the plain block {t, PIN value + t mod 100000000}, the test's fake key cipher, then XTEA
under {host word 0, host word 1, serial, access code}. Prints pin_code_vectors.h; with
--check FILE it exits 1 when FILE differs from what it would print.

    python3 tests/pinrelay/pin_code_vectors.py > tests/pinrelay/pin_code_vectors.h
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from known_answers import M, emit, xtea_encipher  # noqa: E402

HOST_WORDS = (0x11111111, 0x22222222)
SERIAL = 305419896
ACCESS_CODE = 7351
# PIN text, its value (worked by hand), time.
CASES = [
    ("1234", 1234, 1712345678),
    ("0", 0, 1700000000),
    ("4294967000", 4294967000, 1712345678),  # the sum wraps modulo 2^32
    ("12345678901", 4294967295, 1799999999),  # over 32 bits: 4294967295
]


def fake_key_cipher(v):
    """The fake key of pin_code_test.cpp."""
    rotated = ((v[1] << 7) | (v[1] >> 25)) & M
    return v[0] ^ 0xA5A5A5A5, (rotated + 0x01020304) & M


def code(pin_value, t):
    block = (t, (pin_value + t % 100000000) & M)
    block = fake_key_cipher(block)
    block = xtea_encipher(block, (HOST_WORDS[0], HOST_WORDS[1], SERIAL, ACCESS_CODE))
    return f"{block[0]}-{block[1]}\\n"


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
        "struct CodeVector {",
        "    const char* pin;",
        "    int64_t time;",
        "    const char* code;",
        "};",
        "",
        "constexpr CodeVector kCodes[] = {",
    ]
    for pin, value, t in CASES:
        out.append(f"    {{\"{pin}\", {t}, \"{code(value, t)}\"}},")
    out += ["};", "", "}  // namespace tv::pinrelay::vectors", ""]
    return "\n".join(out)


if __name__ == "__main__":
    emit(header(), "pin_code_vectors.py")
