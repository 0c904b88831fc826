#!/usr/bin/env python3
"""The gSOAP client (gsoap_client, built from the ONVIF service descriptions)
against the stack in the standard form.

  gsoap_test.py --client CLIENT --cgi CGI --configd CONFIGD --template LIGHTTPD_CONF_IN --snapshot JPEG

Under the daemon-port lock it starts configd on 127.0.0.1:7654 with a fresh
state file and lighttpd on a free loopback port, filled in from the deploy
template with the form "standard", serving the CGI with
ONVIF_SNAPSHOT_URI=/snapshot.jpg?profile=%t and the picture at
/snapshot.jpg.  The client does the calls and compares every value with the
state file; this script only sets up and reports its exit status.
"""
import argparse
import json
import os
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'schema'))
import onvifschema  # noqa: E402

SNAPSHOT_PATTERN = '/snapshot.jpg?profile=%t'


def freeport():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--client', required=True)
    ap.add_argument('--cgi', required=True)
    ap.add_argument('--configd', required=True)
    ap.add_argument('--template', required=True)
    ap.add_argument('--snapshot', required=True)
    ap.add_argument('--lighttpd', default='/usr/sbin/lighttpd')
    args = ap.parse_args()
    if not os.access(args.lighttpd, os.X_OK):
        print(f'gsoap: no lighttpd at {args.lighttpd} (make deps)')
        return 1
    lock = onvifschema.lockdaemonport('gsoap')
    if lock is None:
        return 1
    with tempfile.TemporaryDirectory(prefix='onvif-gsoap-test.') as scratch:
        port = freeport()
        snippet = os.path.join(os.path.dirname(os.path.abspath(args.template)), 'onvif-cgi.conf.in')
        endpoint = os.path.join(scratch, 'onvif-cgi.conf')
        www = os.path.join(scratch, 'www')
        filled = {}
        for path, keys in ((snippet, (('@CGI@', os.path.abspath(args.cgi)),)),
                           (args.template, (('@BIND@', '127.0.0.1'), ('@PORT@', str(port)), ('@ENDPOINT@', endpoint),
                                            ('@DOCROOT@', www), ('@ERRORLOG@', os.path.join(scratch, 'error.log')),
                                            ('@FORM@', 'standard')))):
            text = open(path, encoding='utf-8').read()
            for key, value in keys:
                if key not in text:
                    print(f'gsoap: the template {path} has no {key}')
                    return 1
                text = text.replace(key, value)
            filled[path] = text
        with open(endpoint, 'w') as f:
            f.write(filled[snippet])
        os.mkdir(www)
        with open(args.snapshot, 'rb') as src, open(os.path.join(www, 'snapshot.jpg'), 'wb') as dst:
            dst.write(src.read())
        rundir = os.path.join(scratch, 'run')  # the event store
        os.mkdir(rundir, 0o700)
        with open(os.path.join(scratch, 'lighttpd.conf'), 'w') as f:
            f.write(filled[args.template])
            f.write(f'\nsetenv.add-environment += ("ONVIF_RUNTIME_DIR" => "{rundir}")\n')
            f.write(f'\nsetenv.add-environment += ("ONVIF_SNAPSHOT_URI" => "{SNAPSHOT_PATTERN}")\n'
                    'mimetype.assign = (".jpg" => "image/jpeg")\n')
        statefile = os.path.join(scratch, 'state.json')
        log = open(os.path.join(scratch, 'processes.log'), 'w')
        procs = []
        try:
            procs.append(subprocess.Popen([args.configd, '--listen', '127.0.0.1:7654', '--state', statefile,
                                           '--advertise', f'127.0.0.1:{port}', '--quiet'], stdout=log, stderr=log))
            if not onvifschema.waitport(7654, procs[-1]):
                print('gsoap: configd did not listen on 127.0.0.1:7654:\n' + open(log.name).read())
                return 1
            procs.append(subprocess.Popen([args.lighttpd, '-D', '-f', os.path.join(scratch, 'lighttpd.conf')],
                                          stdout=log, stderr=log, stdin=subprocess.DEVNULL))
            if not onvifschema.waitport(port, procs[-1]):
                print('gsoap: lighttpd did not listen:\n' + open(log.name).read())
                return 1
            # The event the client pulls: the state file's message, raised
            # at configd.
            message = json.load(open(statefile, encoding='utf-8'))['events']['messages']
            subprocess.run([args.configd, 'event', '--topic', message['Topic'], '--dialect', message['TopicDialect'],
                            '--source', f'{message["SourceItem1.Name"]}={message["SourceItem1.Value"]}',
                            '--data', f'{message["DataItem.Name"]}={message["DataItem.Value"]}'], check=True)
            served = f'http://127.0.0.1:{port}/onvif/device_service'
            print(f'gsoap: stack up: {served}, configd 127.0.0.1:7654, form standard', flush=True)
            status = subprocess.run([args.client, served, statefile, args.snapshot], timeout=240).returncode
            if status != 0:
                errors = os.path.join(scratch, 'error.log')
                if os.path.exists(errors):
                    print('---- lighttpd error log (tail)\n' + ''.join(open(errors).readlines()[-20:]))
            return 0 if status == 0 else 1
        finally:
            for p in reversed(procs):
                p.terminate()
                p.wait(10)


if __name__ == '__main__':
    sys.exit(main())
