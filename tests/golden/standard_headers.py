#!/usr/bin/env python3
"""Rewrites the header lines of the standard form's golden cases.

Every answer of the standard form names this program as its server and
carries SOAP 1.2's media type in lower-case "utf-8".  This tool rewrites the
Server and Content-Type lines in the [stdout] header block of every case
whose [env] sets ONVIF_FORM=standard; cases of the specified form are left
as they are.  It prints the files it changed.

    tests/golden/standard_headers.py [CASES_DIR]      (default: the cases beside it)
"""
import pathlib
import re
import sys

SERVER = "Server: onvif-device-service\\r\\n"
CONTENT_TYPE = "Content-Type: application/soap+xml; charset=utf-8\\r\\n"
HEADER = re.compile(r"^(Server|Content-Type): .*\\r\\n$")


def isstandard(lines):
    section = None
    for line in lines:
        if line.startswith("[") and line.rstrip().endswith("]"):
            section = line.strip()
        elif section == "[env]" and line.strip() == "ONVIF_FORM=standard":
            return True
    return False


def rewrite(text):
    lines = text.split("\n")
    if not isstandard(lines):
        return text
    out, section, inheader = [], None, False
    for line in lines:
        if line.startswith("[") and line.rstrip().endswith("]"):
            section = line.strip()
            inheader = section == "[stdout]"
        elif inheader:
            if line == "\\r\\n":  # the empty line ends the header block
                inheader = False
            elif HEADER.match(line):
                line = SERVER if line.startswith("Server:") else CONTENT_TYPE
        out.append(line)
    return "\n".join(out)


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parent / "cases"
    for path in sorted(root.rglob("*.case")):
        text = path.read_text()
        new = rewrite(text)
        if new != text:
            path.write_text(new)
            print(path)


if __name__ == "__main__":
    main()
