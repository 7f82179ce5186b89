"""Known answers for the key memory, written from its layout alone (no code of the project): the
wrong-PIN keys and words, and two Data slots. Prints key_memory_vectors.h; with --check FILE it
exits 1 when FILE differs from what it would print.

    python3 tests/keyfill/key_memory_vectors.py > tests/keyfill/key_memory_vectors.h
"""

import os
import struct
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from known_answers import M, emit, simulated_key_encipher, xtea_encipher  # noqa: E402

SERIAL = 0x0A1B2C3D
ACCESS_CODE = 4711
# word 0, serial addend, word 2, access-code addend
PIN_MAX_PARTS = (0x01020304, 0x11111111, 0xA0B0C0D0, 0x00000777)
PIN_COUNTER_PARTS = (0x55AA55AA, 0x22222222, 0x0F0E0D0C, 0x00000999)
SLOT_KEY_CONSTANT = 0xC3
SLOT_IV_CONSTANT = 0x5E
# The simulated key's own cipher key, as `tvmachine key plug --cipher` takes it.
KEY_CIPHER = (0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210)
MAXIMUM = 5
COUNTER_TIME = 1700000000
COUNT = 3
SLOTS = [
    (3, b"8642", b"user@example\tsecret"),
    # A PIN longer than 30 bytes and the longest text: 195 bytes of plaintext.
    (8, b"123456789012345678901234567890XYZ", bytes(0x21 + i % 94 for i in range(192))),
]


def pin_key(parts):
    return (parts[0], (SERIAL + parts[1]) & M, parts[2], (ACCESS_CODE + parts[3]) & M)


def slot_key(n, pin):
    filler = (n + SLOT_KEY_CONSTANT) & 0xFF
    return (struct.pack("<H", n) + pin[:30] + bytes([filler]) * 30)[:32]


def slot_iv(n):
    filler = bytes([(n + SLOT_IV_CONSTANT) & 0xFF]) * 4
    serial = struct.pack("<I", SERIAL)
    return serial + filler + serial + filler


def composed(text):
    plain = b"vnl" + text
    return plain + bytes(max(0, 192 - len(plain)))


def slot_words(n, pin, plain):
    head = bytearray(plain)
    for at in range(0, 192, 8):
        block = simulated_key_encipher(struct.unpack_from("<2I", head, at), KEY_CIPHER)
        struct.pack_into("<2I", head, at, *block)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(bytes(head)) + padder.finalize()
    aes = Cipher(algorithms.AES(slot_key(n, pin)), modes.CBC(slot_iv(n))).encryptor()
    sealed = aes.update(padded) + aes.finalize()
    assert len(sealed) <= 254
    slot = struct.pack("<H", len(sealed)) + sealed
    slot += bytes(256 - len(slot))
    return struct.unpack("<64I", slot)


def hex_list(values, width, per_line, indent=8):
    items = [f"0x{v:0{width}X}" for v in values]
    if len(items) <= per_line:
        return "{" + ", ".join(items) + "}"
    lines = [", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
    gap = "\n" + " " * (indent + 4)
    return "{" + gap + ("," + gap).join(lines) + "}"


def header():
    out = []
    w = out.append
    w("// Known answers for the key memory, made by key_memory_vectors.py beside this file from the")
    w("// layout alone; regenerate with")
    w("//   python3 tests/keyfill/key_memory_vectors.py > tests/keyfill/key_memory_vectors.h")
    w("#pragma once")
    w("// clang-format off")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace tv::test::vectors {")
    w("")
    w(f"constexpr uint32_t kSerial = 0x{SERIAL:08X};")
    w(f"constexpr int32_t kAccessCode = {ACCESS_CODE};")
    w(f"constexpr uint32_t kPinMaxParts[4] = {hex_list(PIN_MAX_PARTS, 8, 4)};")
    w(f"constexpr uint32_t kPinCounterParts[4] = {hex_list(PIN_COUNTER_PARTS, 8, 4)};")
    w(f"constexpr uint8_t kSlotKeyConstant = 0x{SLOT_KEY_CONSTANT:02X};")
    w(f"constexpr uint8_t kSlotIvConstant = 0x{SLOT_IV_CONSTANT:02X};")
    w(f"constexpr uint32_t kKeyCipher[4] = {hex_list(KEY_CIPHER, 8, 4)};")
    w("")
    w("// The XTEA keys of words 9-10 and 11-12.")
    w(f"constexpr uint32_t kPinMaxKey[4] = {hex_list(pin_key(PIN_MAX_PARTS), 8, 4)};")
    w(f"constexpr uint32_t kPinCounterKey[4] = {hex_list(pin_key(PIN_COUNTER_PARTS), 8, 4)};")
    w("")
    w("// Words 9-10 holding the maximum; words 11-12 holding the count and the time of the change.")
    w("constexpr uint16_t kMaximumAt = 9;")
    w("constexpr uint16_t kCounterAt = 11;")
    w(f"constexpr int32_t kMaximum = {MAXIMUM};")
    max_words = xtea_encipher((0, (SERIAL + MAXIMUM) & M), pin_key(PIN_MAX_PARTS))
    w(f"constexpr uint32_t kMaximumWords[2] = {hex_list(max_words, 8, 2)};")
    w(f"constexpr uint32_t kCounterTime = {COUNTER_TIME};")
    w(f"constexpr int32_t kCount = {COUNT};")
    counter_words = xtea_encipher((COUNTER_TIME, (SERIAL + COUNT) & M), pin_key(PIN_COUNTER_PARTS))
    w(f"constexpr uint32_t kCounterWords[2] = {hex_list(counter_words, 8, 2)};")
    w("")
    w("// A Data slot: the text and PIN it is written with, its AES key and IV, the plaintext before")
    w("// the key enciphers its first 192 bytes, and the slot's 64 words.")
    w("struct SlotVector {")
    w("    int slot;")
    w("    uint16_t firstWord;")
    w("    const char* pin;")
    w("    uint8_t textLength;")
    w("    uint8_t text[192];")
    w("    uint8_t key[32];")
    w("    uint8_t iv[16];")
    w("    uint8_t plaintextLength;")
    w("    uint8_t plaintext[195];")
    w("    uint32_t words[64];")
    w("};")
    w("")
    w("constexpr SlotVector kSlots[] = {")
    for n, pin, text in SLOTS:
        plain = composed(text)
        w("    {")
        w(f"        {n},")
        w(f"        {513 + 64 * (n - 1)},")
        w(f"        \"{pin.decode()}\",")
        w(f"        {len(text)},")
        w(f"        {hex_list(text, 2, 12)},")
        w(f"        {hex_list(slot_key(n, pin), 2, 12)},")
        w(f"        {hex_list(slot_iv(n), 2, 12)},")
        w(f"        {len(plain)},")
        w(f"        {hex_list(plain, 2, 12)},")
        w(f"        {hex_list(slot_words(n, pin, plain), 8, 6)},")
        w("    },")
    w("};")
    w("")
    w("}  // namespace tv::test::vectors")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    emit(header(), "key_memory_vectors.py")
