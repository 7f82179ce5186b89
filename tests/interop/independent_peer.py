#!/usr/bin/env python3
"""A client-side peer written from the channel's wire format alone, with the `cryptography`
package instead of the suite's code, so that a passing run shows the suite speaks the protocol
and not merely agrees with itself.

Serves one session's channel Tolvane2 on $TV_MACHINE/channels/S/Tolvane2 with one key
(serial SERIAL) whose memory is 64 words w[i] = 0x1000 + i. Ends after the release request.
"""
import hashlib
import os
import socket
import struct
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from known_answers import M, xtea_encipher_bytes  # noqa: E402

SESSION_ID = 0x5EED
P521_MAGIC = 0x354B4345


def setting(machine, name):
    with open(os.path.join(machine, "settings", name)) as f:
        return f.read().strip()


def aes(key, iv, data, decrypt):
    key = (key + b"\xff" * 32)[:32]
    cipher = Cipher(algorithms.AES(key), modes.CBC(iv))
    if decrypt:
        d = cipher.decryptor()
        plain = d.update(data) + d.finalize()
        u = padding.PKCS7(128).unpadder()
        return u.update(plain) + u.finalize()
    p = padding.PKCS7(128).padder()
    e = cipher.encryptor()
    return e.update(p.update(data) + p.finalize()) + e.finalize()


class Peer:
    def __init__(self, machine, serial):
        self.login_key = struct.unpack("<4I", bytes.fromhex(setting(machine, "AppLoginKey")))
        self.serial = serial
        self.memory = [0x1000 + i for i in range(64)]
        self.session_key = None

    def app_login(self, request):
        (length,) = struct.unpack_from("<H", request, 6)
        blob = request[8 : 8 + length]
        challenge = request[8 + length : 16 + length]
        magic, key_length = struct.unpack_from("<II", blob)
        assert magic == P521_MAGIC and key_length == 66 and len(blob) == 140, "bad blob"
        x = int.from_bytes(blob[8:74], "big")
        y = int.from_bytes(blob[74:140], "big")
        their = ec.EllipticCurvePublicNumbers(x, y, ec.SECP521R1()).public_key()
        mine = ec.generate_private_key(ec.SECP521R1())
        self.session_key = hashlib.sha1(mine.exchange(ec.ECDH(), their)).digest()
        numbers = mine.public_key().public_numbers()
        my_blob = struct.pack("<II", P521_MAGIC, 66) + numbers.x.to_bytes(66, "big") + numbers.y.to_bytes(66, "big")
        return struct.pack("<hIh", 0, SESSION_ID, len(my_blob)) + my_blob + xtea_encipher_bytes(challenge, self.login_key)

    def command(self, payload):
        (code,) = struct.unpack_from("<H", payload)
        if code == 12:
            return struct.pack("<H", 1)
        if code == 1:
            (index,) = struct.unpack_from("<H", payload, 2)
            record = bytearray(210)
            struct.pack_into("<IH", record, 0, self.serial, index)
            record[6:6 + 9] = b"interop01"
            record[43] = 1
            return bytes(record)
        if code == 6:
            serial, first, n = struct.unpack_from("<IHH", payload, 2)
            words = self.memory[first : first + n]
            return struct.pack("<h", len(words)) + struct.pack("<%dI" % len(words), *words)
        if code == 5:
            serial, first, n = struct.unpack_from("<IHH", payload, 2)
            words = struct.unpack_from("<%dI" % n, payload, 10)
            self.memory[first : first + n] = words
            return struct.pack("<h", n)
        if code == 10:
            serial, n = struct.unpack_from("<IH", payload, 2)
            words = struct.unpack_from("<%dI" % n, payload, 8)
            return struct.pack("<h", 1) + struct.pack("<%dI" % n, *[w ^ M for w in words])
        raise ValueError("unknown command %d" % code)

    def answer(self, request):
        session_id, = struct.unpack_from("<I", request)
        if session_id == 0:
            return self.app_login(request), False
        assert session_id == SESSION_ID, "unknown session id"
        iv = request[4:20]
        (length,) = struct.unpack_from("<I", request, 20)
        payload = aes(self.session_key, iv, request[24 : 24 + length], decrypt=True)
        (code,) = struct.unpack_from("<H", payload)
        if code == 15:
            return struct.pack("<hI", 0, 0), True
        sealed = aes(self.session_key, iv, self.command(payload), decrypt=False)
        return struct.pack("<hI", 0, len(sealed)) + sealed, False


def main():
    machine, session, serial = os.environ["TV_MACHINE"], sys.argv[1], int(sys.argv[2])
    folder = os.path.join(machine, "channels", session)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "Tolvane2")
    if os.path.exists(path):
        os.unlink(path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    listener.bind(path)
    listener.listen(4)
    print("listening", flush=True)
    peer = Peer(machine, serial)
    done = False
    while not done:
        conn, _ = listener.accept()
        with conn:
            request = conn.recv(65536)
            if not request:
                continue
            reply, done = peer.answer(request)
            conn.send(reply)
    os.unlink(path)


if __name__ == "__main__":
    main()
