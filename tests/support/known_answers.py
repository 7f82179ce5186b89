"""What the tests' outside writers and peers share, each written once from its definition and
from none of the suite's code: XTEA, the simulated key's own block cipher, the logon record as
the logon component sends it, and printing a header or checking the committed one against it."""

import struct
import sys

M = 0xFFFFFFFF


def xtea_encipher(v, k):
    """XTEA, 32 cycles: a block of two 32-bit words under four 32-bit key words."""
    y, z, total = v[0], v[1], 0
    for _ in range(32):
        y = (y + ((((z << 4) ^ (z >> 5)) + z) ^ (total + k[total & 3]))) & M
        total = (total + 0x9E3779B9) & M
        z = (z + ((((y << 4) ^ (y >> 5)) + y) ^ (total + k[(total >> 11) & 3]))) & M
    return y, z


def xtea_encipher_bytes(block, k):
    """XTEA on 8 bytes that hold the two words little-endian, as they go over the wire."""
    return struct.pack("<2I", *xtea_encipher(struct.unpack("<2I", block), k))


def simulated_key_encipher(v, k):
    """The simulated key's block cipher: eight rounds of a keyed mix."""
    def mix(w, key):
        return ((((w << 5) & M) ^ (w >> 3)) + (w ^ key)) & M
    a, b = v
    for r in range(8):
        a = (a + mix(b, k[r & 3])) & M
        b = (b + mix(a, k[(r + 1) & 3])) & M
    return a, b


def logon_record(serial, slot, sid, domain):
    """"ping", then the serial number, the 16-bit slot, the SID and the domain, each text after
    its 32-bit length; little-endian, no terminators."""
    serial, sid, domain = (t.encode("ascii") for t in (serial, sid, domain))
    return (b"ping" + struct.pack("<i", len(serial)) + serial + struct.pack("<h", slot) +
            struct.pack("<i", len(sid)) + sid + struct.pack("<i", len(domain)) + domain)


def emit(text, script):
    """Prints the header; with --check FILE exits 1 when FILE differs from it."""
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            if f.read() != text:
                print(f"{sys.argv[2]} is not what {script} makes; regenerate it")
                sys.exit(1)
    else:
        sys.stdout.write(text)
