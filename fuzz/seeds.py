#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target from the golden cases.

Run from the top of the tree: python3 fuzz/seeds.py [TARGET...].  Each case
gives one seed per target, in that target's input layout (see the target
sources); configd_fuzz's seeds come from the command catalogue instead.
Naming targets writes only theirs.
"""
import glob
import hashlib
import os
import re
import sys

ONLY = sys.argv[1:]


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            n = text[i + 1]
            if n == 'x':
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
                continue
            out += {'r': b'\r', 'n': b'\n', 't': b'\t', '\\': b'\\', 'L': b''}[n]
            i += 2
            continue
        out += c.encode()
        i += 1
    return bytes(out)


def sections(path):
    result, name = {}, None
    for line in open(path, encoding='utf-8').read().split('\n'):
        m = re.fullmatch(r'\[(\w+)\]', line)
        if m:
            name = m.group(1)
            result[name] = []
        elif name is not None and not line.startswith('#') and line.strip():
            result[name].append(line)
    return result


def fdpstring(data):
    """A FuzzedDataProvider random-length string followed by its end mark."""
    return data.replace(b'\\', b'\\\\') + b'\\\x01'


def write(target, data):
    if ONLY and target not in ONLY:
        return
    folder = os.path.join('fuzz', 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, hashlib.sha1(data).hexdigest()[:16]), 'wb') as f:
        f.write(data)


METHODS = [b'GET', b'HEAD', b'POST', b'post', b'PUT']
MAGIC = (0x13572468).to_bytes(4, 'little')

for case in sorted(glob.glob('tests/golden/cases/*/*.case')):
    s = sections(case)
    body = unescape(''.join(s.get('stdin', [])))
    env = {}
    for line in s.get('env', []):
        if '=' in line:
            k, v = line.split('=', 1)
            env[k] = unescape(v)
    method = env.get('REQUEST_METHOD')
    selector = METHODS.index(method) if method in METHODS else 5
    query = env.get('QUERY_STRING', b'')
    length = env.get('CONTENT_LENGTH', str(len(body)).encode())
    write('intake_fuzz', fdpstring(query) + fdpstring(length) + body + bytes([1, selector]))

    xml = body if body else query
    for tag in re.findall(rb'<[A-Za-z]+:([A-Za-z]+)[ >/]', xml)[-3:]:
        write('xmlvalue_fuzz', fdpstring(b'/Envelope/Body/') + fdpstring(tag) + xml + bytes([1, 128]))
        write('xmlvalue_fuzz', fdpstring(b'') + fdpstring(tag) + xml + bytes([0, 20]))

    if body:
        # No daemon; then a full record of 'x' (texts without their zero);
        # then a header of the wrong magic.
        write('request_fuzz', fdpstring(body))
        write('request_fuzz', fdpstring(body) + (b'\x00' + b'x' * 4096) * 2)
        write('request_fuzz', fdpstring(body) + b'\x02' + b'\x00' * 8 + (16).to_bytes(4, 'little') + b'\x00' * 4)
        write('request_fuzz', fdpstring(body) + b'\x02' + MAGIC + b'\x00' * 4 + (-1).to_bytes(4, 'little', signed=True) + b'\x00' * 4)


# configd_fuzz: frames back to back (fuzz/configd_fuzz.cpp).
def frame(code, payload=b'', magic=MAGIC, length=None):
    n = len(payload) if length is None else length
    return magic + code.to_bytes(4, 'little') + n.to_bytes(4, 'little', signed=True) + b'\x00' * 4 + payload


CATALOGUE = re.findall(r'Command \w+\{"KV_(\w+)", (\d+), D::(\w+), (\d+), (\d+)\}',
                       open('ipc/catalogue.h', encoding='utf-8').read())
gets = b''
for name, code, direction, request, response in CATALOGUE:
    code, request = int(code), int(request)
    if request == 0:
        gets += frame(code)
    else:
        # Every command that takes a record: all zeros, then all 'x' (texts
        # without their zero).
        write('configd_fuzz', frame(code, b'\x00' * request))
        write('configd_fuzz', frame(code, b'x' * request))
write('configd_fuzz', gets)
hostname = (0).to_bytes(4, 'little') + b'cam1'.ljust(68, b'\x00')
write('configd_fuzz', frame(21, hostname) + frame(20))
write('configd_fuzz', frame(20, magic=b'\x00\x00\x00\x00'))   # wrong magic
write('configd_fuzz', frame(20)[:8])                              # header cut short
write('configd_fuzz', frame(21, hostname)[:40])                   # payload cut short
write('configd_fuzz', frame(21, length=-1) + frame(21, length=4096) + frame(21, length=71))
write('configd_fuzz', frame(9999) + frame(20))                    # unknown command, then a good one
# A profile whose token and Name hold bytes that are not UTF-8 (a Name of
# "a%FFb" through the CGI), then the list that shows it and a change that
# saves the state again.
def profile(index, token, name):
    record = index.to_bytes(4, 'little', signed=True) + token.ljust(64, b'\x00') + name.ljust(64, b'\x00')
    return record.ljust(2572, b'\x00')


write('configd_fuzz', frame(97, profile(3, b'Tok\xfe', b'a\xffb')) + frame(96, profile(2, b'', b'')) +
      frame(21, hostname))
