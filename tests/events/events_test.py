#!/usr/bin/env python3
"""Events through the whole stack in the standard form.

  events_test.py --cgi CGI --configd CONFIGD --notifyd NOTIFYD --schema SCHEMADIR --template LIGHTTPD_CONF_IN

Under the daemon-port lock: configd, lighttpd serving the CGI (the stack of
zeep_test.py, with the event store in a scratch runtime directory),
notifyd on the same store, and a fake Notify consumer on 127.0.0.1.
Events are raised with `configd event`.  Every address the camera answers
is checked to be the served loopback address before anything is sent to
it; the only consumer address given is the fake consumer's.

  fanout       two pull points and a push subscription see one raise: a
               waiting long poll and the consumer within 1 s (a consumer
               that never answers, subscribed before it, does not hold it
               up); a filter for another topic sees nothing
  homeassistant  a strict zeep client from the WSDLs walks the
               home-automation path: pull point, SetSynchronizationPoint,
               PullMessages with a one-minute timeout in a loop, Renew;
               motion on and off
  manager      Renew moves the termination time, Unsubscribe and expiry end
               a subscription (the unknown-subscription fault), MessageLimit,
               a Timeout without messages answers after it and not before,
               SetSynchronizationPoint sends the states as Initialized
  concurrent   32 CGI pulls at once on 8 pull points while events are
               raised: every pull point gets every event once, in order

Exit 0 when all pass, 1 otherwise, 77 when the schema folder is absent.
"""
import argparse
import http.server
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'schema'))
import onvifschema  # noqa: E402
import zeep_test  # noqa: E402
from zeep_test import Run, checkaddress, equal  # noqa: E402

NS = {'s': 'http://www.w3.org/2003/05/soap-envelope', 'tev': 'http://www.onvif.org/ver10/events/wsdl',
      'wsnt': 'http://docs.oasis-open.org/wsn/b-2', 'wsa': 'http://www.w3.org/2005/08/addressing',
      'tt': 'http://www.onvif.org/ver10/schema'}
MOTION = 'tns1:VideoSource/MotionAlarm'


def envelope(body):
    decls = ''.join(f' xmlns:{p}="{NS[p]}"' for p in ('tev', 'wsnt', 'wsa', 'tt'))
    return (f'<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="{NS["s"]}"{decls}>'
            f'<s:Body>{body}</s:Body></s:Envelope>').encode()


class Soap:
    """Raw SOAP to the served device address (and to subscription
    addresses under it, checked first)."""

    def __init__(self, port):
        self.port = port

    def post(self, url, body, timeout=30):
        from lxml import etree
        req = urllib.request.Request(checkaddress(url, self.port), data=envelope(body),
                                     headers={'Content-Type': 'application/soap+xml; charset=utf-8'})
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        try:
            answer = opener.open(req, timeout=timeout).read()
        except urllib.error.HTTPError as e:
            answer = e.read()
        doc = etree.fromstring(answer)
        child = doc.find('s:Body', NS)[0]
        return child

    def subscribe(self, served, op, extra=''):
        """CreatePullPointSubscription (op 'pull') or Subscribe (op 'push'
        with the consumer in extra): the subscription's address."""
        if op == 'pull':
            r = self.post(served, f'<tev:CreatePullPointSubscription>{extra}</tev:CreatePullPointSubscription>')
        else:
            r = self.post(served, f'<wsnt:Subscribe>{extra}</wsnt:Subscribe>')
        address = r.findtext('.//wsa:Address', namespaces=NS)
        if not address:
            raise AssertionError(f'no subscription address in {r.tag}')
        return checkaddress(address, self.port)

    def pull(self, url, timeout='PT0S', limit=16):
        r = self.post(url, f'<tev:PullMessages><tev:Timeout>{timeout}</tev:Timeout>'
                           f'<tev:MessageLimit>{limit}</tev:MessageLimit></tev:PullMessages>')
        if r.tag != '{%s}PullMessagesResponse' % NS['tev']:
            raise AssertionError(f'PullMessages answered {r.tag}: {" ".join(r.itertext())[:200]}')
        return r

    @staticmethod
    def messages(r):
        """(topic, operation, data value) of each message."""
        out = []
        for m in r.findall('wsnt:NotificationMessage', NS):
            msg = m.find('wsnt:Message/tt:Message', NS)
            item = msg.find('tt:Data/tt:SimpleItem', NS)
            out.append((m.findtext('wsnt:Topic', namespaces=NS), msg.get('PropertyOperation'),
                        item.get('Value') if item is not None else None))
        return out

    @staticmethod
    def sources(r):
        """(first source value, operation, data value) of each message."""
        out = []
        for m in r.findall('wsnt:NotificationMessage', NS):
            msg = m.find('wsnt:Message/tt:Message', NS)
            source = msg.find('tt:Source/tt:SimpleItem', NS)
            item = msg.find('tt:Data/tt:SimpleItem', NS)
            out.append((source.get('Value') if source is not None else None, msg.get('PropertyOperation'),
                        item.get('Value') if item is not None else None))
        return out


class Consumer(http.server.ThreadingHTTPServer):
    """A Notify consumer on 127.0.0.1: records (time, body) of each POST."""

    def __init__(self):
        self.received = []
        self.arrived = threading.Condition()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
                with outer.arrived:
                    outer.received.append((time.monotonic(), body))
                    outer.arrived.notify_all()
                self.send_response(200)
                self.send_header('Content-Length', '0')
                self.end_headers()

            def log_message(self, *a):
                pass

        super().__init__(('127.0.0.1', 0), Handler)

    def wait(self, count, seconds):
        with self.arrived:
            self.arrived.wait_for(lambda: len(self.received) >= count, seconds)
            return list(self.received)


def raiseevent(configd, value, topic=MOTION, source='VideoSourceConfig_1'):
    subprocess.run([configd, 'event', '--topic', topic, '--source', f'VideoSourceConfigurationToken={source}',
                    '--data', f'State={value}'], check=True)


def fanout(run, soap, served, configd, consumer):
    def test():
        everything = soap.subscribe(served, 'pull')
        waiting = soap.subscribe(served, 'pull')
        other = soap.subscribe(served, 'pull', '<tev:Filter><wsnt:TopicExpression Dialect="http://www.onvif.org/'
                                               'ver10/tev/topicExpression/ConcreteSet">tns1:RuleEngine//.'
                                               '</wsnt:TopicExpression></tev:Filter>')
        # A consumer that takes the connection and never answers comes first:
        # it must not hold up the one after it.
        silent = socket.socket()
        silent.bind(('127.0.0.1', 0))
        silent.listen(4)
        stuck = soap.subscribe(served, 'push', f'<wsnt:ConsumerReference><wsa:Address>http://127.0.0.1:'
                                               f'{silent.getsockname()[1]}/notify</wsa:Address>'
                                               '</wsnt:ConsumerReference>')
        push = soap.subscribe(served, 'push', f'<wsnt:ConsumerReference><wsa:Address>http://127.0.0.1:'
                                              f'{consumer.server_address[1]}/notify</wsa:Address>'
                                              '</wsnt:ConsumerReference>')
        before = len(consumer.received)
        answered = {}

        def longpoll():
            r = soap.pull(waiting, 'PT10S')
            answered['at'] = time.monotonic()
            answered['messages'] = soap.messages(r)
        t = threading.Thread(target=longpoll)
        t.start()
        time.sleep(0.5)
        raised = time.monotonic()
        raiseevent(configd, 'true', source='fanout')
        t.join(15)
        equal('the waiting pull', answered.get('messages'), [(MOTION, 'Changed', 'true')])
        if answered['at'] - raised > 1.0:
            raise AssertionError(f'the waiting pull answered {answered["at"] - raised:.2f} s after the raise')
        equal('the other pull point', soap.messages(soap.pull(everything)), [(MOTION, 'Changed', 'true')])
        got = consumer.wait(before + 1, 3)[before:]
        if not got:
            raise AssertionError('the consumer received no Notify')
        if got[0][0] - raised > 1.0:
            raise AssertionError(f'the Notify came {got[0][0] - raised:.2f} s after the raise')
        if MOTION.encode() not in got[0][1] or b'wsnt:Notify' not in got[0][1] or b'Value="fanout"' not in got[0][1]:
            raise AssertionError(f'the Notify does not carry the event: {got[0][1][-600:]!r}')
        equal('the pull point filtered for another topic', soap.messages(soap.pull(other, 'PT1S')), [])
        for url in (everything, waiting, other, push, stuck):
            soap.post(url, '<wsnt:Unsubscribe/>')
        silent.close()
    run.call('fanout: two pull points and a consumer see one raise; a filter for another topic sees nothing', test)


def homeassistant(run, schemadir, port, served, configd):
    """The path of the home-automation integration, with zeep from the WSDLs."""
    import zeep
    settings = zeep.Settings(strict=True, xml_huge_tree=False, forbid_dtd=True, forbid_entities=True)
    evc = zeep.Client(os.path.join(schemadir, 'wsdl/ver10/events/wsdl/event.wsdl'),
                      transport=zeep_test.transport(schemadir, port), settings=settings)
    ev = evc.create_service(zeep_test.EVENTS, served)

    def test():
        # The WSDL of the schema folder no longer declares WSPullPointSupport
        # (clients built from older ones read it): zeep keeps it among the
        # attributes it does not know.
        caps = ev.GetServiceCapabilities()
        equal('WSPullPointSupport', (getattr(caps, '_attr_1', None) or {}).get('WSPullPointSupport'), 'true')
        equal('MaxPullPoints', caps.MaxPullPoints, 8)
        r = ev.CreatePullPointSubscription(InitialTerminationTime='PT60S')
        address = checkaddress(r.SubscriptionReference.Address._value_1, port)
        pull = evc.create_service(zeep_test.PULLPOINT, address)
        manager = evc.create_service(zeep_test.MANAGER, address)
        try:
            walk(pull, manager)
        finally:
            manager.Unsubscribe()

    def walk(pull, manager):
        pull.SetSynchronizationPoint()
        seen = []

        def raiser():
            for value in ('true', 'false'):
                time.sleep(0.7)
                raiseevent(configd, value, source='ha')
        t = threading.Thread(target=raiser)
        t.start()
        deadline = time.monotonic() + 10
        while len([s for s in seen if s[0] == MOTION and s[2] == 'ha']) < 2 and time.monotonic() < deadline:
            m = pull.PullMessages(Timeout='PT1M', MessageLimit=100)
            for n in m.NotificationMessage:
                msg = n.Message._value_1
                source = msg.find('tt:Source/tt:SimpleItem', NS)
                data = msg.find('tt:Data/tt:SimpleItem', NS)
                seen.append((n.Topic._value_1, data.get('Value'), source.get('Value')))
            # Renew well before the termination time, as the integration does.
            manager.Renew(TerminationTime='PT60S')
        t.join()
        equal('motion seen', [(s[0], s[1]) for s in seen if s[2] == 'ha'], [(MOTION, 'true'), (MOTION, 'false')])
    run.call('homeassistant: zeep pull point sees motion turn on and off', test)


def manager(run, soap, served, configd):
    def renewunsubscribe():
        url = soap.subscribe(served, 'pull', '<tev:InitialTerminationTime>PT10S</tev:InitialTerminationTime>')
        first = soap.pull(url).findtext('tev:TerminationTime', namespaces=NS)
        r = soap.post(url, '<wsnt:Renew><wsnt:TerminationTime>PT300S</wsnt:TerminationTime></wsnt:Renew>')
        renewed = r.findtext('wsnt:TerminationTime', namespaces=NS)
        if not renewed or renewed <= first:
            raise AssertionError(f'Renew: {first} then {renewed}')
        equal('the pull after Renew', soap.pull(url).findtext('tev:TerminationTime', namespaces=NS), renewed)
        equal('Unsubscribe', soap.post(url, '<wsnt:Unsubscribe/>').tag, '{%s}UnsubscribeResponse' % NS['wsnt'])
        r = soap.post(url, '<tev:PullMessages><tev:Timeout>PT0S</tev:Timeout><tev:MessageLimit>1</tev:MessageLimit>'
                           '</tev:PullMessages>')
        equal('a pull after Unsubscribe', ''.join(r.itertext()).count('Unknown subscription'), 1)
    run.call('manager: Renew moves the termination time; Unsubscribe ends the subscription', renewunsubscribe)

    def expiry():
        url = soap.subscribe(served, 'pull', '<tev:InitialTerminationTime>PT1S</tev:InitialTerminationTime>')
        soap.pull(url)
        time.sleep(2.1)
        r = soap.post(url, '<wsnt:Renew><wsnt:TerminationTime>PT60S</wsnt:TerminationTime></wsnt:Renew>')
        equal('Renew after the termination time', ''.join(r.itertext()).count('Unknown subscription'), 1)
    run.call('manager: a subscription expires at its termination time', expiry)

    def limitandtimeout():
        url = soap.subscribe(served, 'pull', '<tev:Filter><wsnt:TopicExpression Dialect="http://www.onvif.org/'
                                             'ver10/tev/topicExpression/ConcreteSet">tns1:Test/Counter'
                                             '</wsnt:TopicExpression></tev:Filter>')
        for i in range(5):
            subprocess.run([configd, 'event', '--topic', 'tns1:Test/Counter', '--data', f'n={i}'], check=True)
        equal('MessageLimit 2', [m[2] for m in soap.messages(soap.pull(url, 'PT0S', 2))], ['0', '1'])
        equal('the rest', [m[2] for m in soap.messages(soap.pull(url, 'PT0S', 10))], ['2', '3', '4'])
        start = time.monotonic()
        equal('nothing to pull', soap.messages(soap.pull(url, 'PT2S')), [])
        took = time.monotonic() - start
        if took < 2.0 or took > 3.5:
            raise AssertionError(f'a Timeout of 2 s without messages answered after {took:.2f} s')
        soap.post(url, '<wsnt:Unsubscribe/>')
    run.call('manager: MessageLimit; a Timeout without messages answers after it, not before', limitandtimeout)

    def synchronization():
        raiseevent(configd, 'true', source='sync-a')
        raiseevent(configd, 'false', source='sync-b')
        url = soap.subscribe(served, 'pull', '<tev:Filter><wsnt:TopicExpression Dialect="http://www.onvif.org/'
                                             f'ver10/tev/topicExpression/ConcreteSet">{MOTION}'
                                             '</wsnt:TopicExpression></tev:Filter>')
        # The raises reach the store with this first pull: they are changes
        # after the subscription's start.
        soap.pull(url)
        equal('SetSynchronizationPoint', soap.post(url, '<tev:SetSynchronizationPoint/>').tag,
              '{%s}SetSynchronizationPointResponse' % NS['tev'])
        try:
            states = soap.sources(soap.pull(url))
            # Every source's state once (earlier tests raised others).
            equal('sync-a and sync-b', sorted(s for s in states if s[0].startswith('sync-')),
                  [('sync-a', 'Initialized', 'true'), ('sync-b', 'Initialized', 'false')])
            equal('operations', {s[1] for s in states}, {'Initialized'})
            equal('sources', len(states), len({s[0] for s in states}))
        finally:
            soap.post(url, '<wsnt:Unsubscribe/>')
    run.call('manager: SetSynchronizationPoint sends the property states as Initialized', synchronization)


def concurrent(run, soap, served, configd):
    def test():
        urls = [soap.subscribe(served, 'pull', '<tev:InitialTerminationTime>PT120S</tev:InitialTerminationTime>'
                                               '<tev:Filter><wsnt:TopicExpression Dialect="http://www.onvif.org/'
                                               'ver10/tev/topicExpression/ConcreteSet">tns1:Test/Load'
                                               '</wsnt:TopicExpression></tev:Filter>') for _ in range(8)]
        got = {u: [] for u in urls}
        errors = []
        stop = threading.Event()
        lock = threading.Lock()

        def puller(url):
            while not stop.is_set():
                try:
                    values = [m[2] for m in soap.messages(soap.pull(url, 'PT1S', 4))]
                except Exception as e:  # an answer that is not a PullMessagesResponse
                    errors.append(str(e)[:200])
                    return
                with lock:
                    got[url].extend(values)
        threads = [threading.Thread(target=puller, args=(urls[i % 8],)) for i in range(32)]
        for t in threads:
            t.start()
        raised = 40  # below the ring's 64: none may be dropped
        for i in range(raised):
            subprocess.run([configd, 'event', '--topic', 'tns1:Test/Load', '--data', f'n={i}'], check=True)
            time.sleep(0.05)
        time.sleep(2)
        stop.set()
        for t in threads:
            t.join(10)
        if errors:
            raise AssertionError(f'{len(errors)} pulls failed, the first: {errors[0]}')
        for url, values in got.items():
            # Four pullers share a pull point: together they see each event
            # once; each answer is in order, the answers may interleave.
            equal(f'events of {url}', sorted(values, key=int), [str(i) for i in range(raised)])
        for url in urls:
            soap.post(url, '<wsnt:Unsubscribe/>')
    run.call('concurrent: 32 CGI pulls on 8 pull points lose and repeat no event', test)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--cgi', required=True)
    ap.add_argument('--configd', required=True)
    ap.add_argument('--notifyd', required=True)
    ap.add_argument('--schema', required=True)
    ap.add_argument('--template', required=True)
    ap.add_argument('--lighttpd', default='/usr/sbin/lighttpd')
    args = ap.parse_args()
    if not os.path.isfile(os.path.join(args.schema, 'catalog.xml.in')):
        print(f'events: SKIPPED: no schema folder at {args.schema} (set ONVIF_SCHEMA_DIR)')
        return 77
    lock = onvifschema.lockdaemonport('events')
    if lock is None:
        return 1
    with tempfile.TemporaryDirectory(prefix='onvif-events-test.') as scratch:
        procs = []
        consumer = Consumer()
        threading.Thread(target=consumer.serve_forever, daemon=True).start()
        try:
            stack = zeep_test.startstack(args, scratch, procs)
            if stack is None:
                return 1
            log = open(os.path.join(scratch, 'notifyd.log'), 'w')
            procs.append(subprocess.Popen([args.notifyd, '--runtime-dir', stack['rundir'], '--timeout', '1000'],
                                          stdout=log, stderr=log))
            soap = Soap(stack['port'])
            run = Run()
            fanout(run, soap, stack['served'], args.configd, consumer)
            homeassistant(run, args.schema, stack['port'], stack['served'], args.configd)
            manager(run, soap, stack['served'], args.configd)
            concurrent(run, soap, stack['served'], args.configd)
            if run.failed:
                print('events: failed: ' + ' | '.join(run.failed))
                print('---- notifyd\n' + open(log.name).read()[-2000:])
            return 1 if run.failed else 0
        finally:
            consumer.shutdown()
            for p in reversed(procs):
                p.terminate()
                p.wait(10)


if __name__ == '__main__':
    sys.exit(main())
