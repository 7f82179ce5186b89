"""The pieces that the known-answer writers of the tests share: XTEA from its published
definition, and printing a header or checking the committed one against it."""

import sys

M = 0xFFFFFFFF


def xtea_encipher(v, k):
    y, z, total = v[0], v[1], 0
    for _ in range(32):
        y = (y + ((((z << 4) ^ (z >> 5)) + z) ^ (total + k[total & 3]))) & M
        total = (total + 0x9E3779B9) & M
        z = (z + ((((y << 4) ^ (y >> 5)) + y) ^ (total + k[(total >> 11) & 3]))) & M
    return y, z


def emit(text, script):
    """Prints the header; with --check FILE exits 1 when FILE differs from it."""
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            if f.read() != text:
                print(f"{sys.argv[2]} is not what {script} makes; regenerate it")
                sys.exit(1)
    else:
        sys.stdout.write(text)
