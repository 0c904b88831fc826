"""probe.py PROBE COUNT: sends COUNT probes (the file PROBE, each with a
fresh MessageID) to discoveryd at 127.0.0.1:3702, one after the other, and
prints the milliseconds from each send to its ProbeMatches, one a line.
Waits up to 5 s for the first answer (discoveryd reads the daemon first)."""
import re
import socket
import sys
import time
import uuid

TARGET = ("127.0.0.1", 3702)  # loopback only
template = open(sys.argv[1], "rb").read()
count = int(sys.argv[2])


def probe(sock, timeout):
    messageid = b"urn:uuid:" + str(uuid.uuid4()).encode()
    data = re.sub(rb"urn:uuid:[0-9a-f-]+", messageid, template, count=1)
    sent = time.monotonic()
    sock.sendto(data, TARGET)
    end = sent + timeout
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return None
        sock.settimeout(left)
        try:
            reply, source = sock.recvfrom(65536)
        except socket.timeout:
            return None
        if source[0] == TARGET[0] and b"ProbeMatches" in reply and messageid in reply:
            return (time.monotonic() - sent) * 1000.0


sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(("127.0.0.1", 0))
deadline = time.monotonic() + 5
while probe(sock, 0.3) is None:
    if time.monotonic() > deadline:
        sys.exit("probe.py: discoveryd did not answer within 5 s")
for _ in range(count):
    ms = probe(sock, 1.0)
    print("lost" if ms is None else f"{ms:.3f}")
