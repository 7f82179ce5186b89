#!/usr/bin/env python3
"""The stored manifest template, read without the suite's code: Base64 in lines of 64
characters that, decoded and decrypted with AES-256-CBC (PKCS#7) under the installation
settings LogTemplateKey and LogTemplateIv, give the readable manifest source byte for byte.
Usage: manifest_template_vector.py GENERATED_CPP SETTINGS SOURCE"""
import base64
import re
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def setting(path, name):
    with open(path) as f:
        for line in f:
            if line.startswith(name + "="):
                return bytes.fromhex(line.split("=", 1)[1].strip())
    sys.exit("%s: no %s" % (path, name))


def stored_base64(path):
    with open(path) as f:
        text = f.read()
    block = text[text.index("kManifestTemplateBase64[] ="):]
    block = block[:block.index(";")]
    literals = re.findall(r'"((?:[^"\\]|\\.)*)"', block)
    return "".join(literals).replace("\\n", "\n")


def main():
    generated, settings, source = sys.argv[1:4]
    text = stored_base64(generated)
    lines = text.split("\n")
    if any(len(line) != 64 for line in lines[:-1]) or not 0 < len(lines[-1]) <= 64:
        sys.exit("the Base64 text is not in lines of 64 characters")
    key, iv = setting(settings, "LogTemplateKey"), setting(settings, "LogTemplateIv")
    decryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    padded = decryptor.update(base64.b64decode(text)) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    plain = unpadder.update(padded) + unpadder.finalize()
    with open(source, "rb") as f:
        if plain != f.read():
            sys.exit("the stored template does not decrypt to %s" % source)
    print("manifest template: %d Base64 characters decrypt to the source" % len(text))


if __name__ == "__main__":
    main()
