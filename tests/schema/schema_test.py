#!/usr/bin/env python3
"""The standard form against the service schemas.

  schema_test.py --cgi CGI --configd CONFIGD --schema SCHEMADIR --source SRCDIR

Runs the CGI with ONVIF_FORM=standard for every request of requests.txt,
against configd with its built-in camera on 127.0.0.1:7654 (under the
daemon-port lock), and validates the element in each answer's Body with
lxml (libxml2) against the schema of its service: the element must be
<operation>Response in the namespace of the request's operation element.
A fault must be a valid SOAP 1.2 fault with the status its code calls for;
it fails the operation all the same, since every request here is one the
camera can carry out.  Before any request runs, the table is checked
against the operation table of the source: every handled operation (and
every handler a namespace route leads to) needs a request.

Prints one line per request, and what failed.  Exit 0 when every answer
validates, 1 otherwise, 77 (skipped) when the schema folder is absent.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import onvifschema  # noqa: E402
from onvifschema import NS  # noqa: E402

DEFAULT_FAULT = "Temporary don't support!"
NOT_HANDLED = {'cgi::respondatonce', 'cgi::failunspecific',
               # entries that only a namespace route leads to a handler
               'cgi::noentry',
               # the user operations answer only with authentication on,
               # and the default fault otherwise
               'device::GetUsers', 'device::CreateUsers', 'device::DeleteUsers', 'device::SetUser'}
FAULT_STATUS = {'Sender': 400, 'Receiver': 500}


def requests(path):
    table = []
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        refused = line.startswith('fault ')
        if refused:
            line = line[len('fault '):]
        m = re.match(r'<(\w+):(\w+)', line)
        if not m or m.group(1) not in NS:
            sys.exit(f'{path}:{number}: a request starts with a prefixed operation element')
        table.append((number, m.group(1), m.group(2), line, refused))
    return table


def handled(source):
    """Names of the handled operations, and the (name, namespace) routes
    that lead to a handler of their own."""
    ops = open(os.path.join(source, 'cgi/operations.cpp'), encoding='utf-8').read()
    # The operation table's rows; the access-class table beside it has
    # rows of the same shape, with an AccessClass as second member.
    table = [(name, handler) for name, handler in re.findall(r'^\s*\{"(\w+)",\s*([\w:]+)\},', ops, re.M)
             if not handler.startswith('AccessClass::')]
    if len(table) < 100:
        sys.exit('cgi/operations.cpp: the operation table was not found')
    names = [name for name, handler in table if handler not in NOT_HANDLED]
    macros = dict(re.findall(r'#define (NS_\w+) NS_ONVIF_ROOT "([^"]+)"',
                             open(os.path.join(source, 'soapxml/namespaces.h'), encoding='utf-8').read()))
    routing = open(os.path.join(source, 'cgi/routing.cpp'), encoding='utf-8').read()
    # Each handler a route leads to, with the namespaces that reach it.
    routes = {}
    for name, ns, handler in re.findall(r'\{"(\w+)",\s*(NS_\w+),\s*([\w:]+)\}', routing):
        if handler != 'nullptr':
            routes.setdefault((name, handler), set()).add('http://www.onvif.org' + macros[ns])
    return names, routes


def envelope(body):
    decls = ''.join(f' xmlns:{p}="{NS[p]}"' for p in ('tds', 'trt', 'tptz', 'timg', 'tev', 'tr2', 'tmd', 'wsnt', 'wsa', 'tt',
                                                        'xop'))
    return ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"'
            f'{decls}><s:Body>{body}</s:Body></s:Envelope>').encode()


def checkfault(child, status):
    """What is wrong with a fault answer, or None."""
    code = child.findtext('soap:Code/soap:Value', namespaces=NS) or ''
    prefix, _, local = code.strip().rpartition(':')
    bound = child.nsmap.get(prefix or None)
    if bound != NS['soap']:
        return f'fault code {code!r}: its prefix is bound to {bound}, not to the SOAP 1.2 envelope namespace'
    if local not in FAULT_STATUS:
        return f'fault code {code!r} is not env:Sender or env:Receiver'
    if status != FAULT_STATUS[local]:
        return f'env:{local} fault with status {status}, not {FAULT_STATUS[local]}'
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--cgi', required=True)
    ap.add_argument('--configd', required=True)
    ap.add_argument('--schema', required=True)
    ap.add_argument('--source', required=True)
    args = ap.parse_args()

    if not os.path.isfile(os.path.join(args.schema, 'catalog.xml.in')):
        print(f'schema: SKIPPED: no schema folder at {args.schema}: it holds the official ONVIF WSDL and XSD files (the wsdl/ folder of the ONVIF service descriptions as ONVIF publishes them) with the OASIS and W3C schemas they import (ext/) and an XML catalog (catalog.xml.in); it is not part of this tree. The default place is the shared folder beside the source tree (../shared/onvif-schema); elsewhere, give its path with cmake -DONVIF_SCHEMA_DIR=PATH')
        return 77
    try:
        import lxml  # noqa: F401
    except ImportError:
        print('schema: python3-lxml is not installed (make deps)')
        return 1

    table = requests(os.path.join(HERE, 'requests.txt'))
    names, routes = handled(args.source)
    missing = [n for n in names if not any(op == n for _, _, op, _, _ in table)]
    missing += [f'{n} bound to {" or ".join(sorted(nss))} ({handler})' for (n, handler), nss in routes.items()
                if not any(op == n and NS[p] in nss for _, p, op, _, _ in table)]
    if missing:
        print('schema: requests.txt has no request for: ' + ', '.join(missing))
        return 1

    with tempfile.TemporaryDirectory(prefix='onvif-schema-test.') as scratch:
        copy = onvifschema.prepare(args.schema, scratch)
        from lxml import etree
        schemas = onvifschema.serviceschemas(copy)
        faultschema = etree.XMLSchema(etree.parse(os.path.join(HERE, 'soap12-fault.xsd'), onvifschema.parser()))

        lock = onvifschema.lockdaemonport('schema')
        if lock is None:
            return 1

        log = open(os.path.join(scratch, 'configd.log'), 'w')
        daemon = subprocess.Popen([args.configd, '--listen', '127.0.0.1:7654', '--state',
                                   os.path.join(scratch, 'state.json'), '--advertise', '127.0.0.1:8080', '--quiet'],
                                  stdout=log, stderr=log)
        try:
            if not onvifschema.waitport(7654, daemon):
                print('schema: configd did not listen on 127.0.0.1:7654:\n' + open(log.name).read())
                return 1
            # One event waits at the daemon, so that the first pull answers
            # a notification message.
            subprocess.run([args.configd, 'event', '--topic', 'tns1:VideoSource/MotionAlarm', '--source',
                            'VideoSourceConfigurationToken=VideoSourceConfig_1', '--data', 'State=true'], check=True)
            failed = []
            # The event store's directory, and the query of the last
            # subscription address answered.
            rundir = os.path.join(scratch, 'run')
            os.mkdir(rundir, 0o700)
            query = ''
            for number, prefix, op, body, refused in table:
                name = f'{prefix}:{op}'
                doc = envelope(body)
                env = {'REQUEST_METHOD': 'POST', 'CONTENT_LENGTH': str(len(doc)),
                       'CONTENT_TYPE': 'application/soap+xml; charset=utf-8', 'ONVIF_FORM': 'standard',
                       'SERVER_ADDR': '127.0.0.1', 'SERVER_PORT': '8080',
                       'ONVIF_SNAPSHOT_URI': '/snapshot/%t.jpg', 'PATH': os.environ.get('PATH', ''),
                       'ONVIF_RUNTIME_DIR': rundir, 'QUERY_STRING': query}
                run = subprocess.run([args.cgi], input=doc, env=env, capture_output=True, timeout=30)
                problems = []
                try:
                    status, _, answer = onvifschema.splitcgi(run.stdout)
                    child = onvifschema.bodychild(answer)
                    if child.tag == '{%s}Fault' % NS['soap']:
                        if not faultschema.validate(child):
                            problems += [f'fault: {e.message}' for e in faultschema.error_log]
                        wrong = checkfault(child, status)
                        if wrong:
                            problems.append(wrong)
                        reason = ' '.join(child.itertext()).strip()
                        if not refused or DEFAULT_FAULT in reason:
                            problems.append('answered a fault' + (' (the default fault)' if DEFAULT_FAULT in reason else '')
                                        + ': ' + ' | '.join(t.strip() for t in child.itertext() if t.strip()))
                    elif refused:
                        problems.append(f'answered {child.tag}, not the fault this request gets')
                    else:
                        want = '{%s}%sResponse' % (NS[prefix], op)
                        if child.tag != want:
                            problems.append(f'answer element {child.tag}, not {want}')
                        elif status != 200:
                            problems.append(f'status {status} for a response')
                        schema = schemas[NS[prefix]]
                        if not schema.validate(child):
                            problems += [f'line {e.line}: {e.message}' for e in schema.error_log]
                        address = child.findtext('.//{%s}SubscriptionReference/{%s}Address' % (child.tag.split('}')[0][1:], NS['wsa']))
                        if address:
                            query = address.partition('?')[2]
                except Exception as e:  # not a document, not SOAP, no header
                    problems.append(f'unreadable answer: {e}: {run.stdout[:300]!r}')
                if problems:
                    failed.append(name)
                    print(f'FAIL {name} (requests.txt:{number})')
                    for p in problems[:8]:
                        print(f'     {p}')
                    if len(problems) > 8:
                        print(f'     ... and {len(problems) - 8} more')
                else:
                    print(f'ok   {name}')
            print(f'schema: {len(table) - len(failed)} of {len(table)} answers validate')
            if failed:
                print('schema: not valid: ' + ' '.join(failed))
            return 1 if failed else 0
        finally:
            daemon.terminate()
            daemon.wait(10)


if __name__ == '__main__':
    sys.exit(main())
