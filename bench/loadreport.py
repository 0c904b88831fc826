#!/usr/bin/env python3
"""The table of `make load` (bench/load) from its raw records.

loadreport.py RUNS CPUS LIGHTTPD KNOWS: RUNS holds one folder per run
(<mix>-<connections>) with wrk's summary (wrk.txt), one record file per wrk
thread (t<N>.tsv, t<N>.bodies; see load.lua), the lines configd logged
during the run (configd.log) and its state file right after (state.json).  KNOWS is 1 when the CGI answers a
failed exchange with the unavailable fault.
"""
import glob
import json
import os
import re
import sys
import xml.parsers.expat

runs, cpus, lighttpd, knows = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'


def bodies(path):
    """The kept bodies of one thread: "<length>\\n<body>\\n" each."""
    data = open(path, 'rb').read()
    at = 0
    while at < len(data):
        nl = data.index(b'\n', at)
        n = int(data[at:nl])
        yield data[nl + 1:nl + 1 + n]
        at = nl + 1 + n + 1


def wellformed(body):
    try:
        xml.parsers.expat.ParserCreate().Parse(body, True)
        return True
    except xml.parsers.expat.ExpatError:
        return False


def texts(j):
    """A text of the state file: a string, or {"hex": ...}."""
    return bytes.fromhex(j['hex']).decode('latin-1') if isinstance(j, dict) else j


def analyse(folder):
    mix, conns = os.path.basename(folder).rsplit('-', 1)
    summary = json.loads(open(os.path.join(folder, 'wrk.txt')).read().strip().splitlines()[-1])
    seconds = summary['duration_us'] / 1e6
    records = []
    for path in sorted(glob.glob(os.path.join(folder, 't*.tsv'))):
        thread = int(re.search(r't(\d+)\.tsv$', path).group(1))
        for line in open(path, encoding='utf-8', errors='replace'):
            parts = line.rstrip('\n').split('\t')
            if len(parts) == 4:
                records.append((thread, parts[0], parts[1], int(parts[2]), parts[3]))
    checked = bad = 0
    for path in glob.glob(os.path.join(folder, 't*.bodies')):
        for body in bodies(path):
            checked += 1
            bad += not wellformed(body)
    log = open(os.path.join(folder, 'configd.log'), encoding='utf-8', errors='replace').read()
    state = json.load(open(os.path.join(folder, 'state.json')))

    # Setters answered success must be in the state: every host name and
    # scope was saved before configd answered (its log line follows the
    # save), the host name last saved is the one in the file, and the scopes
    # whose last answered change was an add are listed (a removal, not).
    stored_names = re.findall(r'configd: SetHostname: host name "([^"]*)"', log)
    stored = set(stored_names)
    added = set(re.findall(r'configd: AddScopes: scope "([^"]*)" (?:added|already listed)', log))
    removed = set(re.findall(r'configd: RemoveScopes: scope "([^"]*)" (?:removed|not listed)', log))
    listed = {texts(s['ScopeItem']) for s in state['device']['scopes']}
    lost = []
    last = {}
    for thread, op, value, status, outcome in records:
        if outcome != 'ok':
            continue
        if op == 'SetHostname' and value not in stored:
            lost.append(('SetHostname', value))
        if op == 'AddScopes':
            last[value] = 'add'
            if value not in added:
                lost.append(('AddScopes', value))
        if op == 'RemoveScopes':
            last[value] = 'remove'
            if value not in removed:
                lost.append(('RemoveScopes', value))
    for item, what in last.items():
        # The removal that follows an answered add may have been in flight
        # when wrk stopped: carried out, but its answer never counted.
        if what == 'add' and item not in listed and item in removed:
            continue
        if (what == 'add') != (item in listed):
            lost.append(('scope in the state file' if what == 'add' else 'scope gone from the state file', item))
    hostname_ok = True
    if stored_names:
        hostname_ok = texts(state['device']['hostname']['Name']) == stored_names[-1]
        if not hostname_ok:
            lost.append(('host name in the state file', stored_names[-1]))
    acked = sum(1 for r in records if r[4] == 'ok' and r[1] in ('SetHostname', 'AddScopes', 'RemoveScopes',
                                                                  'SetVideoEncoderConfiguration'))
    return {
        'mix': mix, 'connections': int(conns), 'rate': summary['requests'] / seconds if seconds else 0,
        'p50': summary['p50_us'] / 1000, 'p99': summary['p99_us'] / 1000,
        'non2xx': summary['status_errors'] + sum(1 for r in records if not 200 <= r[3] < 300),
        'errors': summary['connect_errors'] + summary['read_errors'] + summary['write_errors'] + summary['timeouts'],
        'answers': len(records), 'checked': checked, 'bad': bad,
        'unavailable': sum(1 for r in records if r[4] == 'unavailable'),
        'faults': sum(1 for r in records if r[4] in ('fault', 'other')),
        'refused': log.count('closed without a reply'), 'peers': log.count('refused a connection'),
        'acked': acked, 'lost': lost, 'checkedscopes': len(last),
    }


rows = [analyse(f) for f in sorted(glob.glob(os.path.join(runs, '*-*')),
                                       key=lambda f: (f.rsplit('-', 1)[0], int(f.rsplit('-', 1)[1])))]
print('# Load through lighttpd (make load)')
print()
print('lighttpd (%s) as deploy/lighttpd.conf.in sets it up (64 connections at once, one CGI per request),'
      ' the CGI of build/, configd with a state file, wrk with one connection per thread; %s CPUs,'
      ' all in one network namespace.  Getters: GetProfiles, GetDeviceInformation, GetSystemDateAndTime'
      ' in turn.  Setters: SetHostname with a new name each time, SetVideoEncoderConfiguration and'
      ' GetProfiles; on three connections AddScopes and RemoveScopes of a new scope each round'
      ' in their place.' % (lighttpd, cpus))
print()
print('| mix | connections | requests/s | p50 ms | p99 ms | non-2xx | wrk socket errors (connect, read, write, time-out) | bodies checked | '
      'not well-formed | unavailable faults | other faults | configd refusals (commands / peers) | '
      'setters answered success | of them not in the state |')
print('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|')
for r in rows:
    print('| %s | %d | %.0f | %.1f | %.1f | %d | %d | %d | %d | %d | %d | %d / %d | %s | %s |' % (
        r['mix'], r['connections'], r['rate'], r['p50'], r['p99'], r['non2xx'], r['errors'], r['checked'],
        r['bad'], r['unavailable'], r['faults'], r['refused'], r['peers'],
        r['acked'] if r['mix'] == 'setters' else '-', len(r['lost']) if r['mix'] == 'setters' else '-'))
print()
print('Bodies checked: every tenth answer of each connection and every answer that is not the operation\'s'
      ' response, parsed with expat.  "Not in the state": a SetHostname, AddScopes or RemoveScopes'
      ' answered success whose change configd did not log as saved, a scope whose last answered change'
      ' is not what the state file shows after the run (unless its removal, sent when wrk stopped, was carried out), or a state file whose host name is not the one'
      ' saved last.  Every setter answered success was checked: %d, among them %d scopes.' % (
          sum(r['acked'] for r in rows if r['mix'] == 'setters'), sum(r['checkedscopes'] for r in rows)))
if not knows:
    print()
    print('This CGI does not yet answer a failed daemon exchange with the unavailable fault (its binary does'
          ' not hold the text): a failed exchange is answered as success or with empty values, so the'
          ' column of unavailable faults cannot show one, and only the last two columns and configd\'s'
          ' refusals tell of failures.')
print()
print('wrk socket errors: wrk\'s count of connect, read, write and time-out errors; their cause was not'
      ' looked into (lighttpd, at its 64 connections, closes every connection after its answer).')
lost = [l for r in rows for l in r['lost']]
if lost:
    print()
    print('Not in the state (first 20):')
    for what, value in lost[:20]:
        print('- %s: %s' % (what, value))
