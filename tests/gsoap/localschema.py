#!/usr/bin/env python3
# Copies the ONVIF schema folder for wsdl2h, with every remote import
# location that the folder's catalog maps replaced by the local file's
# relative path, so that the generator reads only local files.
#
#   localschema.py SCHEMADIR OUTDIR
#
# The schema folder itself is never changed.  Locations the catalog does
# not map stay as they are; generate.sh fails when the generator reads one.
import os
import re
import shutil
import sys


def main():
    schemadir, out = sys.argv[1], sys.argv[2]
    if os.path.isdir(out):
        shutil.rmtree(out)
    shutil.copytree(schemadir, out)
    with open(os.path.join(out, 'catalog.xml.in'), encoding='utf-8') as f:
        mapping = dict(re.findall(r'<uri name="([^"]+)" uri="@EXT@/([^"]+)"', f.read()))
    if not mapping:
        sys.exit('localschema: the catalog maps no location')
    ext = os.path.join(out, 'ext')
    # Longest first, so that no location is rewritten inside a longer one.
    locations = sorted(mapping, key=len, reverse=True)
    pattern = re.compile(r'((?:schemaLocation|location)\s*=\s*")(' + '|'.join(map(re.escape, locations)) + r')(")')
    for folder, _, files in os.walk(out):
        for name in files:
            path = os.path.join(folder, name)
            if not (name.endswith(('.xsd', '.wsdl')) or folder == ext):
                continue
            with open(path, encoding='utf-8') as f:
                text = f.read()
            local = lambda m: m.group(1) + os.path.relpath(os.path.join(ext, mapping[m.group(2)]), folder) + m.group(3)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(pattern.sub(local, text))


if __name__ == '__main__':
    main()
