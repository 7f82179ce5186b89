"""The logon service seen from outside: only the wire format (UDP datagrams to the machine's
loopback address, port 57987) and tvmachine. Binds a console and a remote-desktop session, asks
req5, then sends 10,000 malformed datagrams and checks that the service neither crashed, hung
nor started a thread per datagram. Run by service_machine.sh as LocalSystem."""

import os
import random
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from known_answers import logon_record as record  # noqa: E402

TOOL = os.environ["TVMACHINE"]
ADDRESS = (os.environ["TV_LOOPBACK"], 57987)
PRODUCT = os.environ["PRODUCT_FOLDER"]
LOGONUI = "Software\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI"
CLASS_ID = "{6D2A9E41-7C3B-4F05-A8D6-1E9B0C47F2A3}"


def tm(*args):
    return subprocess.run([TOOL, *args], check=True, capture_output=True, text=True).stdout


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def exchange(datagram, wait=5.0, connected=False):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(wait)
        if connected:
            s.connect(ADDRESS)
            s.send(datagram)
        else:
            s.sendto(datagram, ADDRESS)
        try:
            return s.recv(4096)
        except socket.timeout:
            return None


def eventually(test, what, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if test():
            return
        time.sleep(0.05)
    fail(what)


def programs():
    return [line.split("\t") for line in tm("ps").splitlines()]


def running(image, session):
    return any(p[2] == image and p[1] == str(session) for p in programs())


def service_pid():
    pids = [p[0] for p in programs() if p[2] == "tolvane2_service.exe"]
    return pids[0] if pids else None


def threads(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


def token_id(session):
    result = subprocess.run([TOOL, "reg", "get", f"{LOGONUI}\\SessionData\\{session}",
                             "TvTokenId"], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def malformed(rng):
    kind = rng.randrange(6)
    if kind == 0:  # a length that is negative or too large
        return b"ping" + struct.pack("<i", rng.choice([-1, 16, 1 << 30, -(1 << 31)]))
    if kind == 1:  # a SID or domain length past the first 1024 bytes
        data = record("1", 1, "S", "D")
        offset = rng.choice([14, 14 + 1 + 4])
        return data[:offset] + struct.pack("<i", rng.randrange(1010, 1 << 31)) + data[offset + 4:]
    if kind == 2:  # longer than the receive buffer
        return os.urandom(rng.randrange(1025, 1400))
    if kind == 3:  # random bytes behind a tag
        return rng.choice([b"ping", b"PiNg", b"req5"]) + os.urandom(rng.randrange(0, 1020))
    if kind == 4:
        return os.urandom(rng.randrange(0, 1024))
    return b""


def main():
    installer = tm("run", "--system", "0", os.path.join(PRODUCT, "tolvane2_service"),
                   "-install").strip()
    tm("wait", installer)
    eventually(lambda: exchange(b"hi", 0.2) == b"hi", "the service does not answer")
    users = {line.split("\t")[0]: line.split("\t")[2] for line in tm("user", "list").splitlines()}
    now = str(int(time.time()))

    tm("reg", "set", f"{LOGONUI}\\UserTile", users["alice"], CLASS_ID)
    tm("reg", "set", f"{LOGONUI}\\SessionData\\1", "LogonTime", now, "--qword")
    if exchange(record("314159", 2, users["alice"], "VONEL")) != b"pong":
        fail("no pong for alice")
    eventually(lambda: token_id(1) == "314159" and running("TvWarden2.exe", 1),
               "console session 1 not bound")

    tm("reg", "set", f"{LOGONUI}\\UserTileRemote", users["bob"], CLASS_ID)
    tm("reg", "set", f"{LOGONUI}\\SessionData\\2", "LogonTime", now, "--qword")
    if exchange(record("271828", 1, users["bob"], "VONEL")) != b"pong":
        fail("no pong for bob")
    eventually(lambda: token_id(2) == "271828" and running("TvSignal2.exe", 2),
               "remote-desktop session 2 not bound")
    if running("TvWarden2.exe", 2):
        fail("TvWarden2 started in the remote-desktop session")

    if exchange(b"req5" + struct.pack("<I", 1)) != b"admn":
        fail("req5 for alice is not admn")
    if exchange(b"req5" + struct.pack("<I", 2)) != b"user":
        fail("req5 for bob is not user")
    # A socket connected to the intake is found as its sender as well.
    if exchange(b"req5" + struct.pack("<I", 1), connected=True) != b"admn":
        fail("req5 from a connected socket is not answered")

    pid = service_pid()
    rng = random.Random(57987)
    # The dispatcher and its notice reader, the watchdog timer, the work item, the intake and
    # the one job thread.
    fixed_threads = threads(pid)
    most_threads = fixed_threads
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as flood:
        flood.setblocking(False)
        for i in range(10000):
            flood.sendto(malformed(rng), ADDRESS)
            # Valid records too, beyond what the job queue keeps.
            if i % 50 == 0:
                flood.sendto(record(str(i), 0, "S-1-5-21-0-0-0-%d" % i, "X"), ADDRESS)
            if i % 200 == 0:
                time.sleep(0.01)
                most_threads = max(most_threads, threads(pid))
                try:
                    while flood.recv(4096):
                        pass
                except BlockingIOError:
                    pass
    most_threads = max(most_threads, threads(pid))
    if service_pid() != pid:
        fail("the service did not survive the flood")
    if fixed_threads > 6 or most_threads > fixed_threads:
        fail(f"the service ran {most_threads} threads, {fixed_threads} before the flood")
    eventually(lambda: exchange(b"still there?", 1.0) == b"still there?",
               "the service hangs after the flood")
    if exchange(b"req5" + struct.pack("<I", 1)) != b"admn":
        fail("req5 after the flood")
    print("PASS: most threads", most_threads)


main()
