#!/usr/bin/env python3
"""An outside program that speaks only the per-session contracts: a UDP "ping" to the
machine's loopback address and the session's TvWarden2 port, and 8-byte XTEA blocks written to
the session's tvwarden2 mailslot socket. Usage: outside_contracts.py SESSION"""
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from known_answers import M, xtea_encipher_bytes  # noqa: E402


def main():
    machine, session = os.environ["TV_MACHINE"], int(sys.argv[1])

    def read(*path):
        with open(os.path.join(machine, *path)) as f:
            return f.read().strip()

    address = "127.77.%s.1" % read("machine", "loopback")
    port = 47590 + session
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.settimeout(1.0)
    for datagram, expected in ((b"ping", b"pong"), (b"hello", b"hello")):
        for _ in range(20):
            udp.sendto(datagram, (address, port))
            try:
                answer = udp.recv(1024)
                break
            except socket.timeout:
                continue
        else:
            sys.exit("no answer to %r" % datagram)
        if answer != expected:
            sys.exit("answer %r to %r" % (answer, datagram))
        print("udp %s -> %s" % (datagram.decode(), answer.decode()), flush=True)

    key = struct.unpack("<4I", bytes.fromhex(read("settings", "EventKey")))
    code = int(read("settings", "KeyDisconnectedCode"))
    tick = (time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000000) & M
    message = struct.pack("<II", tick, code)
    wrong_key = tuple(k ^ 1 for k in key)
    path = os.path.join(machine, "mailslots", str(session), "tvwarden2_vonel", "%09d" % session)
    slot = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    slot.connect(path)
    slot.send(xtea_encipher_bytes(message, wrong_key))
    slot.send(xtea_encipher_bytes(message, key))
    slot.send(xtea_encipher_bytes(message, key))
    print("mailslot: one foreign and two valid messages written", flush=True)


if __name__ == "__main__":
    main()
