# The service schemas as a validator needs them, and SOAP answer parsing,
# shared by the schema test and the zeep test.
#
# The schema folder is never changed: prepare() copies it into a scratch
# folder, where
#   - onvif.xsd gets the one change libxml2 needs to compile it (the xs:any
#     of tt:VideoSourceConfigurationOptionsExtension2 takes ##other; no
#     answer of this camera holds that type),
#   - the types schema embedded in each service description is written out
#     next to it (it imports onvif.xsd by a relative path),
#   - catalog.xml maps the remote import locations to ext/.
# Nothing is fetched: every parser here has network access off, and a
# location the catalog does not map fails to load.
import copy as deepcopying
import fcntl
import os
import re
import shutil
import socket
import time

NS = {
    'soap': 'http://www.w3.org/2003/05/soap-envelope',
    'tds': 'http://www.onvif.org/ver10/device/wsdl',
    'trt': 'http://www.onvif.org/ver10/media/wsdl',
    'tptz': 'http://www.onvif.org/ver20/ptz/wsdl',
    'timg': 'http://www.onvif.org/ver20/imaging/wsdl',
    'tev': 'http://www.onvif.org/ver10/events/wsdl',
    'tr2': 'http://www.onvif.org/ver20/media/wsdl',
    'tmd': 'http://www.onvif.org/ver10/deviceIO/wsdl',
    'wsnt': 'http://docs.oasis-open.org/wsn/b-2',
    'wsa': 'http://www.w3.org/2005/08/addressing',
    'tt': 'http://www.onvif.org/ver10/schema',
    'xop': 'http://www.w3.org/2004/08/xop/include',
    'xs': 'http://www.w3.org/2001/XMLSchema',
    'wsdl': 'http://schemas.xmlsoap.org/wsdl/',
}

# Service description of each namespace an operation element is bound to.
WSDL = {
    NS['tds']: 'wsdl/ver10/device/wsdl/devicemgmt.wsdl',
    NS['trt']: 'wsdl/ver10/media/wsdl/media.wsdl',
    NS['tptz']: 'wsdl/ver20/ptz/wsdl/ptz.wsdl',
    NS['timg']: 'wsdl/ver20/imaging/wsdl/imaging.wsdl',
    NS['tev']: 'wsdl/ver10/events/wsdl/event.wsdl',
    NS['tr2']: 'wsdl/ver20/media/wsdl/media.wsdl',
    NS['tmd']: 'wsdl/ver10/deviceio.wsdl',
}

QUIRK = re.compile(r'(<xs:complexType name="VideoSourceConfigurationOptionsExtension2">.*?<xs:any[^>]*?namespace=")[^"]*(")',
                   re.S)


def prepare(schemadir, scratch):
    """Copies the schema folder into scratch and sets XML_CATALOG_FILES.
    Returns the copy's folder.  Call before lxml parses anything."""
    copy = os.path.join(scratch, 'onvif-schema')
    shutil.copytree(schemadir, copy)
    onvif = os.path.join(copy, 'wsdl/ver10/schema/onvif.xsd')
    with open(onvif, encoding='utf-8') as f:
        text = f.read()
    text, n = QUIRK.subn(r'\1##other\2', text, count=1)
    if n != 1:
        raise RuntimeError('onvif.xsd: the xs:any of VideoSourceConfigurationOptionsExtension2 was not found')
    with open(onvif, 'w', encoding='utf-8') as f:
        f.write(text)
    ext = 'file://' + os.path.join(copy, 'ext')
    with open(os.path.join(copy, 'catalog.xml.in'), encoding='utf-8') as f:
        catalog = f.read().replace('@EXT@', ext)
    with open(os.path.join(copy, 'catalog.xml'), 'w', encoding='utf-8') as f:
        f.write(catalog)
    os.environ['XML_CATALOG_FILES'] = os.path.join(copy, 'catalog.xml')
    return copy


def catalog(copy):
    """The catalog's mapping, remote location -> local file path."""
    mapping = {}
    with open(os.path.join(copy, 'catalog.xml'), encoding='utf-8') as f:
        for name, uri in re.findall(r'<uri name="([^"]+)" uri="file://([^"]+)"', f.read()):
            mapping[name] = uri
    return mapping


def parser():
    from lxml import etree
    return etree.XMLParser(no_network=True, resolve_entities=False, huge_tree=False)


def typesschema(copy, namespace):
    """Writes the types schema of the service bound to namespace next to its
    description; returns its path."""
    from lxml import etree
    wsdl = os.path.join(copy, WSDL[namespace])
    doc = etree.parse(wsdl, parser())
    found = [s for s in doc.getroot().iterfind('wsdl:types/xs:schema', NS) if s.get('targetNamespace') == namespace]
    if len(found) != 1:
        raise RuntimeError(f'{wsdl}: no single embedded schema for {namespace}')
    embedded = found[0]
    # The prefixes the schema's QName values use may be declared on the
    # description's root: the copy declares every one in scope.
    out = etree.Element(embedded.tag, attrib=dict(embedded.attrib), nsmap=embedded.nsmap)
    for child in embedded:
        out.append(deepcopying.deepcopy(child))
    path = wsdl + '.types.xsd'
    etree.ElementTree(out).write(path, xml_declaration=True, encoding='utf-8')
    return path


def serviceschemas(copy):
    """One compiled schema per namespace an answer's element may be in: the
    seven services, and the notification schema for Renew and Unsubscribe."""
    from lxml import etree
    schemas = {}
    for ns in WSDL:
        path = typesschema(copy, ns)
        schemas[ns] = etree.XMLSchema(etree.parse(path, parser()))
    schemas[NS['wsnt']] = etree.XMLSchema(etree.parse(os.path.join(copy, 'ext/b-2.xsd'), parser()))
    return schemas


def splitcgi(raw):
    """(status code, header lines, body bytes) of a CGI's output."""
    head, sep, body = raw.partition(b'\r\n\r\n')
    if not sep:
        raise ValueError('no empty line after the CGI header')
    lines = head.decode('latin-1').split('\r\n')
    status = 200
    for line in lines:
        if line.lower().startswith('status:'):
            status = int(line.split()[1])
    return status, lines, body


def bodychild(document):
    """The one element child of the envelope's Body."""
    from lxml import etree
    root = etree.fromstring(document, parser())
    if root.tag != '{%s}Envelope' % NS['soap']:
        raise ValueError(f'the root is {root.tag}, not a SOAP 1.2 Envelope')
    bodies = root.findall('soap:Body', NS)
    if len(bodies) != 1:
        raise ValueError(f'{len(bodies)} SOAP Body elements')
    children = [c for c in bodies[0] if isinstance(c.tag, str)]
    if len(children) != 1:
        raise ValueError(f'the Body holds {len(children)} elements')
    return standalone(children[0])


def standalone(element):
    """A copy of element as the root of a document of its own, declaring
    every namespace in scope where it stood (QName values use them)."""
    from lxml import etree
    out = etree.Element(element.tag, attrib=dict(element.attrib), nsmap=element.nsmap)
    out.text = element.text
    for child in element:
        out.append(deepcopying.deepcopy(child))
    return out


def lockdaemonport(who, seconds=240):
    """Takes the lock on 127.0.0.1:7654 that every test using that port
    shares; returns the open lock file, or None (after saying so) when
    someone else holds it for longer than seconds."""
    lockpath = os.path.join(os.environ.get('TMPDIR', '/tmp'), 'onvif-daemonport-7654.lock')
    lock = open(lockpath, 'a')
    end = time.time() + seconds
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return lock
        except BlockingIOError:
            if time.time() > end:
                print(f'{who}: the daemon port lock {lockpath} is held by someone else')
                lock.close()
                return None
            time.sleep(0.1)


def waitport(port, proc, seconds=10):
    """Whether something listens on 127.0.0.1:port within seconds, while
    proc keeps running."""
    end = time.time() + seconds
    while time.time() < end:
        if proc.poll() is not None:
            return False
        try:
            socket.create_connection(('127.0.0.1', port), 0.2).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False
