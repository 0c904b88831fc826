"""discoveryd between two network namespaces (run by netns.sh, inside the
client's namespace; the camera's namespace is named by DISC_CAM_NS).

The camera side runs configd and discoveryd in its own namespace; every
datagram this script sends goes to the multicast group on the veth link or
to the camera's TEST-NET address.  Replies are parsed with minidom, apart
from discoveryd's own reader.
"""
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from xml.dom import minidom

CAM_NS = os.environ["DISC_CAM_NS"]
BINDIR = os.environ["DISC_BINDIR"]
CAM_IF = os.environ["DISC_CAM_IF"]
CAM_ADDR = os.environ["DISC_CAM_ADDR"]
CLI_ADDR = os.environ["DISC_CLI_ADDR"]
PROBES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probes")
GROUP = "239.255.255.250"
HTTP_PORT = 8080
POLL_MS = 1000

NS_S = "http://www.w3.org/2003/05/soap-envelope"
NS_A = "http://schemas.xmlsoap.org/ws/2004/08/addressing"
NS_D = "http://schemas.xmlsoap.org/ws/2005/04/discovery"
NS_NET = "http://www.onvif.org/ver10/network/wsdl"
NS_DEV = "http://www.onvif.org/ver10/device/wsdl"


def camexec(args, **kw):
    return subprocess.Popen(["ip", "netns", "exec", CAM_NS] + args, **kw)


def text(node, ns, local):
    els = node.getElementsByTagNameNS(ns, local)
    if len(els) != 1:
        raise AssertionError(f"{len(els)} {local} elements")
    return "".join(c.data for c in els[0].childNodes if c.nodeType == c.TEXT_NODE)


def resolveqname(element, qname):
    """Home Assistant's rule (wsdiscovery getNamespaceValue): the prefix is
    looked up as a literal xmlns:<prefix> attribute on the element and its
    ancestors."""
    prefix, _, local = qname.rpartition(":")
    attr = "xmlns:" + prefix if prefix else "xmlns"
    node = element
    while node is not None and node.nodeType == node.ELEMENT_NODE:
        if node.hasAttribute(attr):
            return node.getAttribute(attr), local
        node = node.parentNode
    return None, local


def hamatchscope(probe, device):
    """Home Assistant's matchScope: scheme and authority without case, the
    path a prefix on '/' boundaries."""
    def split(u):
        scheme, _, rest = u.partition("://")
        auth, _, path = rest.partition("/")
        return scheme.lower(), auth.lower(), [s for s in path.split("/") if s]
    ps, pa, pp = split(probe)
    ds, da, dp = split(device)
    return ps == ds and pa == da and dp[:len(pp)] == pp


class Reply:
    def __init__(self, data, source):
        self.raw = data
        self.source = source
        self.doc = minidom.parseString(data)
        self.action = text(self.doc, NS_A, "Action").strip()
        self.messageid = text(self.doc, NS_A, "MessageID").strip()
        seq = self.doc.getElementsByTagNameNS(NS_D, "AppSequence")[0]
        self.instanceid = int(seq.getAttribute("InstanceId"))
        self.messagenumber = int(seq.getAttribute("MessageNumber"))
        self.epr = text(self.doc, NS_A, "Address").strip()

    def relatesto(self):
        return text(self.doc, NS_A, "RelatesTo")

    def scopes(self):
        return text(self.doc, NS_D, "Scopes").split()

    def xaddrs(self):
        return text(self.doc, NS_D, "XAddrs").split()

    def metadataversion(self):
        return int(text(self.doc, NS_D, "MetadataVersion"))

    def types(self):
        el = self.doc.getElementsByTagNameNS(NS_D, "Types")[0]
        return {resolveqname(el, q) for q in "".join(c.data for c in el.childNodes).split()}


def listener():
    """A socket in the client's namespace that sees the group on the veth."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((GROUP, 3702))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                 socket.inet_aton(GROUP) + socket.inet_aton(CLI_ADDR))
    return s


def drain(sock):
    """Forgets what has arrived so far (repeats of earlier messages)."""
    sock.setblocking(False)
    try:
        while True:
            sock.recvfrom(65536)
    except BlockingIOError:
        pass
    sock.setblocking(True)


def receive(sock, seconds, want=None):
    """Datagrams until seconds pass; with want (an Action ending, or a test
    of a Reply), returns at the first one that is wanted."""
    got = []
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return got
        sock.settimeout(left)
        try:
            data, src = sock.recvfrom(65536)
        except socket.timeout:
            return got
        if src[0] == CLI_ADDR:
            continue  # this script's own probes, seen by the group listener
        r = Reply(data, src)
        got.append((time.monotonic(), r))
        if want and (want(r) if callable(want) else r.action.endswith(want)):
            return got


class Camera:
    def __init__(self, tmp, program="discoveryd", extra=()):
        self.tmp = tmp
        self.program = program
        self.extra = list(extra)
        self.configd = None
        self.disc = None

    def startconfigd(self):
        self.configd = camexec([os.path.join(BINDIR, "configd"), "--state", os.path.join(self.tmp, "state.json"),
                                "--advertise", f"{CAM_ADDR}:{HTTP_PORT}"],
                               stderr=open(os.path.join(self.tmp, "configd.log"), "a"))
        for _ in range(200):
            if os.path.exists(os.path.join(self.tmp, "state.json")):
                break
            time.sleep(0.02)
        time.sleep(0.2)

    def stopconfigd(self):
        self.configd.send_signal(signal.SIGTERM)
        self.configd.wait(10)

    def start(self):
        self.log = open(os.path.join(self.tmp, "discoveryd.log"), "a")
        self.disc = camexec([os.path.join(BINDIR, self.program), "--interface", CAM_IF, "--port", str(HTTP_PORT),
                             "--poll", str(POLL_MS)] + self.extra, stderr=self.log)

    def stop(self):
        self.disc.send_signal(signal.SIGTERM)
        return self.disc.wait(10)

    def close(self):
        for p in (self.disc, self.configd):
            if p and p.poll() is None:
                p.kill()
                p.wait()


def probe(data, dest=(GROUP, 3702)):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(CLI_ADDR))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 0)
    s.bind((CLI_ADDR, 0))
    s.sendto(data, dest)
    return s, time.monotonic()


def messageid_of(data):
    doc = minidom.parseString(data.split(b"</e:Envelope>")[0] + b"</e:Envelope>" if b"<e:Envelope" in data else data)
    return text(doc, NS_A, "MessageID").strip()


class Discovery(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.hello = listener()
        cls.cam = Camera(cls.dir.name)
        cls.cam.startconfigd()
        cls.cam.start()
        got = receive(cls.hello, 3, "Hello")
        assert got, "no Hello at start"
        cls.first = got[-1][1]

    @classmethod
    def tearDownClass(cls):
        cls.cam.close()
        cls.hello.close()
        for name in ("discoveryd.log", "configd.log"):
            path = os.path.join(cls.dir.name, name)
            if os.path.exists(path):
                sys.stderr.write(f"---- {name}\n" + open(path).read())
        cls.dir.cleanup()

    def test_1_hello_at_start(self):
        r = self.first
        self.assertTrue(r.epr.startswith("urn:uuid:"))
        self.assertEqual(r.xaddrs(), [f"http://{CAM_ADDR}:{HTTP_PORT}/onvif/device_service"])
        self.assertIn((NS_NET, "NetworkVideoTransmitter"), r.types())
        self.assertIn((NS_DEV, "Device"), r.types())
        self.assertIn("onvif://www.onvif.org/Profile/Streaming", r.scopes())
        self.assertEqual(r.metadataversion(), 1)

    def test_2_probe_shapes(self):
        for name in sorted(os.listdir(PROBES)):
            data = open(os.path.join(PROBES, name), "rb").read()
            with self.subTest(probe=name):
                s, sent = probe(data)
                got = receive(s, 0.8)
                port = s.getsockname()[1]
                s.close()
                if name.startswith("nomatch-"):
                    self.assertEqual(got, [], f"{name} was answered")
                    continue
                self.assertEqual(len(got), 1, f"{name}: {len(got)} answers")
                at, r = got[0]
                self.assertLess(at - sent, 0.5)
                self.assertEqual(r.source, (CAM_ADDR, 3702))
                self.assertEqual(r.action, NS_D + "/ProbeMatches")
                probeid = messageid_of(data)
                self.assertEqual(r.relatesto(), probeid)
                self.assertNotEqual(r.messageid, probeid)
                self.assertTrue(r.messageid.startswith("urn:uuid:"))
                self.assertEqual(r.epr, self.first.epr)
                self.assertEqual(r.instanceid, self.first.instanceid)
                self.assertGreater(r.messagenumber, self.first.messagenumber)
                self.assertEqual(r.xaddrs()[0], f"http://{CAM_ADDR}:{HTTP_PORT}/onvif/device_service")
                # Home Assistant's client-side filter keeps it.
                self.assertIn((NS_NET, "NetworkVideoTransmitter"), r.types())
                self.assertTrue(any(hamatchscope("onvif://www.onvif.org/Profile/Streaming", d) for d in r.scopes()))
                self.assertTrue(port > 0)

    def test_3_unicast_probe_and_resolve(self):
        data = open(os.path.join(PROBES, "match-npm-onvif.xml"), "rb").read()
        s, _ = probe(data, (CAM_ADDR, 3702))
        got = receive(s, 0.8)
        s.close()
        self.assertEqual(len(got), 1)
        resolve = ('<s:Envelope xmlns:s="%s" xmlns:a="%s" xmlns:d="%s"><s:Header><a:Action>%s/Resolve</a:Action>'
                   '<a:MessageID>urn:uuid:5e0c1b2a-0000-4000-8000-00000000c001</a:MessageID></s:Header><s:Body>'
                   '<d:Resolve><a:EndpointReference><a:Address>%%s</a:Address></a:EndpointReference></d:Resolve>'
                   '</s:Body></s:Envelope>') % (NS_S, NS_A, NS_D, NS_D)
        s, _ = probe((resolve % self.first.epr).encode())
        got = receive(s, 0.8)
        s.close()
        self.assertEqual(len(got), 1)
        self.assertEqual(got[0][1].action, NS_D + "/ResolveMatches")
        self.assertEqual(got[0][1].relatesto(), "urn:uuid:5e0c1b2a-0000-4000-8000-00000000c001")
        s, _ = probe((resolve % "urn:uuid:00000000-0000-5000-8000-000000000000").encode())
        self.assertEqual(receive(s, 0.8), [])
        s.close()

    def test_4_hello_after_addscopes(self):
        body = ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="%s"><s:Body>'
                '<tds:AddScopes xmlns:tds="%s"><tds:ScopeItem>onvif://www.onvif.org/location/room/two words</tds:ScopeItem>'
                '</tds:AddScopes></s:Body></s:Envelope>') % (NS_S, NS_DEV)
        cgi = camexec([os.path.join(BINDIR, "device_service")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                      env={"REQUEST_METHOD": "POST", "CONTENT_LENGTH": str(len(body))})
        out, _ = cgi.communicate(body.encode(), timeout=20)
        self.assertIn(b"AddScopesResponse", out)
        done = time.monotonic()
        drain(self.hello)
        changed = lambda r: r.action.endswith("Hello") and r.metadataversion() > 1
        got = receive(self.hello, POLL_MS / 1000 + 0.5, changed)
        self.assertTrue(got and changed(got[-1][1]), "no Hello with the new metadata after AddScopes")
        at, r = got[-1]
        self.assertLess(at - done, POLL_MS / 1000 + 0.5)
        self.assertIn("onvif://www.onvif.org/location/room/two%20words", r.scopes())
        self.assertEqual(r.metadataversion(), 2)
        # The new scope is matched too.
        data = open(os.path.join(PROBES, "match-homeassistant.xml"), "rb").read().replace(
            b"onvif://www.onvif.org/Profile/Streaming", b"onvif://www.onvif.org/location/room")
        s, _ = probe(data)
        self.assertEqual(len(receive(s, 0.8)), 1)
        s.close()

    def test_5_daemon_gone_keeps_state(self):
        self.cam.stopconfigd()
        time.sleep(POLL_MS / 1000 + 0.3)
        data = open(os.path.join(PROBES, "match-npm-onvif.xml"), "rb").read()
        s, _ = probe(data)
        got = receive(s, 0.8)
        s.close()
        self.assertEqual(len(got), 1)
        self.assertIn("onvif://www.onvif.org/location/room/two%20words", got[0][1].scopes())
        self.cam.startconfigd()

    def test_6_bye_and_restart(self):
        receive(self.hello, 0.3)
        drain(self.hello)
        self.assertEqual(self.cam.stop(), 0)
        got = receive(self.hello, 1, "Bye")
        self.assertTrue(got and got[-1][1].action.endswith("Bye"), "no Bye on SIGTERM")
        self.assertEqual(got[-1][1].epr, self.first.epr)
        time.sleep(1.1)
        drain(self.hello)
        self.cam.start()
        fresh = lambda r: r.action.endswith("Hello") and r.instanceid != self.first.instanceid
        got = receive(self.hello, 3, fresh)
        self.assertTrue(got and fresh(got[-1][1]), "no Hello after the restart")
        r = got[-1][1]
        self.assertEqual(r.epr, self.first.epr)
        self.assertGreater(r.instanceid, self.first.instanceid)


class Modes(unittest.TestCase):
    """The non-discoverable path, through the test build whose discovery
    mode comes from a file (DISCOVERYD_TEST_MODE) instead of the CGI's
    KV_GetDiscoveryMode."""

    def test_nondiscoverable(self):
        with tempfile.TemporaryDirectory() as tmp:
            modefile = os.path.join(tmp, "mode")
            open(modefile, "w").write("Discoverable")
            os.environ["DISCOVERYD_TEST_MODE"] = modefile
            hello = listener()
            cam = Camera(tmp, "discoveryd_modefile")
            try:
                # Before the first good read it answers nothing.
                cam.start()
                data = open(os.path.join(PROBES, "match-npm-onvif.xml"), "rb").read()
                time.sleep(0.3)
                s, _ = probe(data)
                self.assertEqual(receive(s, 0.8), [])
                s.close()
                cam.startconfigd()
                self.assertTrue(receive(hello, POLL_MS / 1000 + 1, "Hello"), "no Hello once the daemon answers")
                open(modefile, "w").write("NonDiscoverable")
                got = receive(hello, POLL_MS / 1000 + 1.5, "Bye")
                self.assertTrue(got and got[-1][1].action.endswith("Bye"), "no Bye on leaving discoverable mode")
                rest = receive(hello, 2)
                self.assertEqual([r.action for _, r in rest if not r.action.endswith("Bye")], [])
                s, _ = probe(data)
                self.assertEqual(receive(s, 0.8), [])
                s.close()
                open(modefile, "w").write("Discoverable")
                got = receive(hello, POLL_MS / 1000 + 1, "Hello")
                self.assertTrue(got and got[-1][1].action.endswith("Hello"), "no Hello on coming back")
                s, _ = probe(data)
                self.assertEqual(len(receive(s, 0.8)), 1)
                s.close()
            finally:
                cam.close()
                hello.close()
                sys.stderr.write("---- discoveryd_modefile log\n" + open(os.path.join(tmp, "discoveryd.log")).read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
