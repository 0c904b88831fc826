#!/usr/bin/env python3
"""A strict SOAP client built from the service descriptions, against the
whole stack in the standard form.

  zeep_test.py --cgi CGI --configd CONFIGD --schema SCHEMADIR --template LIGHTTPD_CONF_IN

Under the daemon-port lock: configd with a fresh state file on
127.0.0.1:7654, lighttpd on a free loopback port filled in from the deploy
template with the form "standard", and zeep (Debian's python3-zeep, strict
mode) clients built from the WSDL files of the schema folder.  The service
descriptions' imports are read from the folder's ext/ through the
catalog's mapping; zeep fetches nothing else, and posts only to the served
loopback address: every address taken from a response is checked before
a client is given it.  Every call must return, and every value read must
equal configd's state file (a move is seen in the next GetStatus).

Prints each call and what it returned or why it failed.  Exit 0 when every
call returned what the state holds, 1 otherwise, 77 when the schema folder
is absent.
"""
import argparse
import ipaddress
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import onvifschema  # noqa: E402

DEVICE = '{http://www.onvif.org/ver10/device/wsdl}DeviceBinding'
MEDIA = '{http://www.onvif.org/ver10/media/wsdl}MediaBinding'
PTZ = '{http://www.onvif.org/ver20/ptz/wsdl}PTZBinding'
IMAGING = '{http://www.onvif.org/ver20/imaging/wsdl}ImagingBinding'
EVENTS = '{http://www.onvif.org/ver10/events/wsdl}EventBinding'
PULLPOINT = '{http://www.onvif.org/ver10/events/wsdl}PullPointSubscriptionBinding'
MANAGER = '{http://www.onvif.org/ver10/events/wsdl}SubscriptionManagerBinding'


class Refused(Exception):
    pass


def checkaddress(url, port):
    """url, when it names a loopback address literal and the served port."""
    u = urllib.parse.urlsplit(str(url))
    try:
        loopback = ipaddress.ip_address(u.hostname or '').is_loopback
    except ValueError:
        loopback = False  # names are not resolved
    if u.scheme != 'http' or not loopback:
        raise Refused(f'address leaves loopback: {url!r}')
    if (u.port or 80) != port:
        raise Refused(f'address names port {u.port or 80}, not the served {port}: {url!r}')
    return str(url)


def freeport():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def transport(schemadir, port):
    import zeep

    catalog = open(os.path.join(schemadir, 'catalog.xml.in'), encoding='utf-8').read()
    ext = os.path.join(schemadir, 'ext')
    mapping = {name: uri.replace('@EXT@', ext) for name, uri in re.findall(r'<uri name="([^"]+)" uri="([^"]+)"', catalog)}

    def localfile(url):
        """The file of a catalog location, or of a location relative to one
        (the ext/ files import each other by relative paths, which zeep
        resolves against the remote location they were loaded for)."""
        if url in mapping:
            return mapping[url]
        for name, path in mapping.items():
            base = name.rsplit('/', 1)[0] + '/'
            if url.startswith(base):
                candidate = os.path.realpath(os.path.join(os.path.dirname(path), url[len(base):]))
                if candidate.startswith(os.path.realpath(ext) + os.sep) and os.path.isfile(candidate):
                    return candidate
        raise Refused(f'refused to fetch {url} (not in the catalog)')

    class LoopbackTransport(zeep.Transport):
        """Imports from the local files only; requests to the served port only."""

        def __init__(self):
            super().__init__(timeout=15, operation_timeout=15)
            self.session.trust_env = False  # no proxy from the environment

        def _load_remote_data(self, url):
            with open(localfile(url), 'rb') as f:
                return f.read()

        def post(self, address, message, headers):
            return super().post(checkaddress(address, port), message, headers)

        def get(self, address, params, headers):
            return super().get(checkaddress(address, port), params, headers)

    return LoopbackTransport()


class Run:
    def __init__(self):
        self.failed = []

    def call(self, name, fn):
        """Runs fn; prints what it returned; records a failure."""
        try:
            value = fn()
            print(f'ok   {name}')
            return value
        except Exception as e:  # a fault, a schema error, a refused address, a wrong value
            text = str(e).replace('\n', ' ')[:500]
            print(f'FAIL {name}: {type(e).__name__}: {text}')
            self.failed.append(name)
            return None


def equal(what, seen, want):
    if seen != want:
        raise AssertionError(f'{what}: read {seen!r}, the state holds {want!r}')


def startstack(args, scratch, procs, form='standard', prepare=None):
    """configd with a fresh state file on 127.0.0.1:7654 and lighttpd on a
    free loopback port serving the CGI (one process per request) in the
    form given, with the event store in scratch/run; the processes go into
    procs; prepare(configd, statefile), when given, writes the state file
    configd starts from.  A dict of port, served (the device address),
    statefile and rundir, or None with the reason printed."""
    port = freeport()
    # The server template includes the endpoint snippet beside it (the
    # CGI one: a process per request), filled in first.
    snippet = os.path.join(os.path.dirname(os.path.abspath(args.template)), 'onvif-cgi.conf.in')
    endpoint = os.path.join(scratch, 'onvif-cgi.conf')
    filled = {}
    for path, keys in ((snippet, (('@CGI@', os.path.abspath(args.cgi)),)),
                       (args.template, (('@BIND@', '127.0.0.1'), ('@PORT@', str(port)), ('@ENDPOINT@', endpoint),
                                        ('@DOCROOT@', os.path.join(scratch, 'www')),
                                        ('@ERRORLOG@', os.path.join(scratch, 'error.log')),
                                        ('@BREAKAGELOG@', os.path.join(scratch, 'cgi.log')),
                                        ('@FORM@', form)))):
        text = open(path, encoding='utf-8').read()
        for key, value in keys:
            if key not in text:
                print(f'the template {path} has no {key}')
                return None
            text = text.replace(key, value)
        filled[path] = text
    with open(endpoint, 'w') as f:
        f.write(filled[snippet])
    rundir = os.path.join(scratch, 'run')
    os.mkdir(rundir, 0o700)
    conf = filled[args.template] + f'\nsetenv.add-environment += ("ONVIF_RUNTIME_DIR" => "{rundir}")\n'
    os.mkdir(os.path.join(scratch, 'www'))
    with open(os.path.join(scratch, 'lighttpd.conf'), 'w') as f:
        f.write(conf)
    statefile = os.path.join(scratch, 'state.json')
    log = open(os.path.join(scratch, 'processes.log'), 'w')
    if prepare is not None:
        prepare(args.configd, statefile)
    procs.append(subprocess.Popen([args.configd, '--listen', '127.0.0.1:7654', '--state', statefile,
                                   '--advertise', f'127.0.0.1:{port}', '--quiet'], stdout=log, stderr=log))
    if not onvifschema.waitport(7654, procs[-1]):
        print('configd did not listen on 127.0.0.1:7654:\n' + open(log.name).read())
        return None
    procs.append(subprocess.Popen([args.lighttpd, '-D', '-f', os.path.join(scratch, 'lighttpd.conf')],
                                  stdout=log, stderr=log, stdin=subprocess.DEVNULL))
    if not onvifschema.waitport(port, procs[-1]):
        print('lighttpd did not listen:\n' + open(log.name).read())
        return None
    return {'port': port, 'served': f'http://127.0.0.1:{port}/onvif/device_service', 'statefile': statefile,
            'rundir': rundir, 'log': log.name}


def main(drive=None, prepare=None):
    """drive(run, schemadir, port, served, statefile) makes the calls (by
    default clients below); prepare(configd, statefile), when given, writes
    the state file configd starts from."""
    ap = argparse.ArgumentParser()
    ap.add_argument('--cgi', required=True)
    ap.add_argument('--configd', required=True)
    ap.add_argument('--schema', required=True)
    ap.add_argument('--template', required=True)
    ap.add_argument('--lighttpd', default='/usr/sbin/lighttpd')
    args = ap.parse_args()
    if not os.path.isfile(os.path.join(args.schema, 'catalog.xml.in')):
        print(f'zeep: SKIPPED: no schema folder at {args.schema}: it holds the official ONVIF WSDL and XSD files (the wsdl/ folder of the ONVIF service descriptions as ONVIF publishes them) with the OASIS and W3C schemas they import (ext/) and an XML catalog (catalog.xml.in); it is not part of this tree. The default place is the shared folder beside the source tree (../shared/onvif-schema); elsewhere, give its path with cmake -DONVIF_SCHEMA_DIR=PATH')
        return 77
    try:
        import zeep
    except ImportError:
        print('zeep: python3-zeep is not installed (make deps)')
        return 1
    if not os.access(args.lighttpd, os.X_OK):
        print(f'zeep: no lighttpd at {args.lighttpd} (make deps)')
        return 1

    lock = onvifschema.lockdaemonport('zeep')
    if lock is None:
        return 1

    with tempfile.TemporaryDirectory(prefix='onvif-zeep-test.') as scratch:
        procs = []
        try:
            stack = startstack(args, scratch, procs, prepare=prepare)
            if stack is None:
                return 1
            port, served, statefile = stack['port'], stack['served'], stack['statefile']
            print(f'zeep: stack up: {served}, configd 127.0.0.1:7654, form standard')
            run = Run()
            if drive is None:
                clients(run, args.schema, port, served, statefile, args.configd)
            else:
                drive(run, args.schema, port, served, statefile)
            if run.failed:
                print('zeep: failed: ' + ' '.join(run.failed))
                errors = os.path.join(scratch, 'error.log')
                if os.path.exists(errors):
                    print('---- lighttpd error log (tail)\n' + ''.join(open(errors).readlines()[-20:]))
            return 1 if run.failed else 0
        finally:
            for p in reversed(procs):
                p.terminate()
                p.wait(10)


def clients(run, schemadir, port, served, statefile, configd):
    import zeep

    state = lambda: json.load(open(statefile, encoding='utf-8'))  # noqa: E731
    S = state()
    settings = zeep.Settings(strict=True, xml_huge_tree=False, forbid_dtd=True, forbid_entities=True)
    wsdl = lambda path: os.path.join(schemadir, path)  # noqa: E731

    from zeep.plugins import HistoryPlugin
    history = HistoryPlugin()

    def client(path):
        return zeep.Client(wsdl(path), transport=transport(schemadir, port), settings=settings, plugins=[history])

    def answered(tag):
        """Checks the element of the last answer's Body (zeep does not, for
        an answer with no parts it reads)."""
        body = history.last_received['envelope'].find('{http://www.w3.org/2003/05/soap-envelope}Body')
        seen = [c.tag for c in body if isinstance(c.tag, str)]
        equal('answer element', seen, [tag])

    devc = run.call('load the device description', lambda: client('wsdl/ver10/device/wsdl/devicemgmt.wsdl'))
    medc = run.call('load the media description', lambda: client('wsdl/ver10/media/wsdl/media.wsdl'))
    ptzc = run.call('load the PTZ description', lambda: client('wsdl/ver20/ptz/wsdl/ptz.wsdl'))
    imgc = run.call('load the imaging description', lambda: client('wsdl/ver20/imaging/wsdl/imaging.wsdl'))
    evc = run.call('load the event description', lambda: client('wsdl/ver10/events/wsdl/event.wsdl'))
    if None in (devc, medc, ptzc, imgc, evc):
        return
    dev = devc.create_service(DEVICE, served)

    # ---- device
    def datetime():
        r = dev.GetSystemDateAndTime()
        want = S['device']['systemDateAndTime']
        equal('DateTimeType', r.DateTimeType, want['DateTimeType'])
        equal('TZ', r.TimeZone.TZ if r.TimeZone else None, want['TZ'])
        equal('DaylightSavings', r.DaylightSavings, bool(want['DaylightSavings']))
    run.call('device GetSystemDateAndTime', datetime)

    # The service addresses, each checked to be the served one before use.
    addresses = {}

    def capabilities():
        r = dev.GetCapabilities(Category='All')
        for name, cap in (('device', r.Device), ('media', r.Media), ('events', r.Events), ('imaging', r.Imaging),
                          ('ptz', r.PTZ)):
            if cap is None:
                raise AssertionError(f'the capabilities name no {name} service')
            equal(f'{name} XAddr', checkaddress(cap.XAddr, port), served)
            addresses[name] = cap.XAddr
    run.call('device GetCapabilities', capabilities)

    def services():
        r = dev.GetServices(IncludeCapability=False)
        seen = {s.Namespace: checkaddress(s.XAddr, port) for s in r}
        for ns in ('http://www.onvif.org/ver10/device/wsdl', 'http://www.onvif.org/ver10/media/wsdl',
                   'http://www.onvif.org/ver20/ptz/wsdl', 'http://www.onvif.org/ver20/imaging/wsdl',
                   'http://www.onvif.org/ver10/events/wsdl'):
            equal(f'XAddr of {ns}', seen.get(ns), served)
    run.call('device GetServices', services)

    def information():
        r = dev.GetDeviceInformation()
        want = S['device']['deviceInformation']
        for k in ('Manufacturer', 'Model', 'FirmwareVersion', 'SerialNumber', 'HardwareId'):
            equal(k, r[k], want[k])
    run.call('device GetDeviceInformation', information)

    def interfaces():
        r = dev.GetNetworkInterfaces()
        want = S['device']['networkInterfaces']
        equal('interface tokens', [i.token for i in r], [w['token'] for w in want])
        i, w = r[0], want[0]
        equal('Info.Name', i.Info.Name, w['Info.Name'])
        equal('Info.HwAddress', i.Info.HwAddress, w['Info.HwAddress'])
        equal('Info.MTU', i.Info.MTU, w['Info.MTU'])
        manual = i.IPv4.Config.Manual
        equal('IPv4 manual address', [(m.Address, m.PrefixLength) for m in manual],
              [(w['IPv4.Manual.Address'], w['IPv4.Manual.PrefixLength'])])
        equal('IPv4 DHCP', i.IPv4.Config.DHCP, bool(w['IPv4.DHCP']))
    run.call('device GetNetworkInterfaces', interfaces)

    def scopes():
        r = dev.GetScopes()
        equal('scope items', [s.ScopeItem for s in r], [s['ScopeItem'] for s in S['device']['scopes']])
    run.call('device GetScopes', scopes)

    # Services not named in the capabilities get the served address, so
    # that their calls still run; the capability failure above says so.
    def service(c, binding, name):
        return c.create_service(binding, checkaddress(addresses.get(name, served), port))
    med = service(medc, MEDIA, 'media')
    ptz = service(ptzc, PTZ, 'ptz')
    img = service(imgc, IMAGING, 'imaging')
    ev = service(evc, EVENTS, 'events')

    # ---- media
    vecs = {v['token']: v for v in S['media']['videoEncoderConfigurations']}

    def profiles():
        r = med.GetProfiles()
        want = S['media']['profiles']
        equal('profile tokens and names', [(p.token, p.Name) for p in r], [(w['token'], w['Name']) for w in want])
        for p, w in zip(r, want):
            enc = vecs[w['VideoEncoderConfiguration']]
            v = p.VideoEncoderConfiguration
            equal(f'{p.token} encoder', (v.token, v.Encoding, v.Resolution.Width, v.Resolution.Height),
                  (enc['token'], enc['Encoding'], enc['Resolution.Width'], enc['Resolution.Height']))
            equal(f'{p.token} PTZ configuration', p.PTZConfiguration.token if p.PTZConfiguration else None,
                  w.get('PTZConfiguration') or None)
    run.call('media GetProfiles', profiles)
    profile = S['media']['profiles'][0]['token']

    def streamuri():
        r = med.GetStreamUri(StreamSetup={'Stream': 'RTP-Unicast', 'Transport': {'Protocol': 'RTSP'}},
                             ProfileToken=profile)
        equal('stream URI', r.Uri, 'rtsp://' + S['media']['streamUri']['Uri'])
    run.call('media GetStreamUri', streamuri)

    def videosources():
        r = med.GetVideoSources()
        want = S['media']['videoSources']
        equal('video sources', [(v.token, v.Framerate, v.Resolution.Width, v.Resolution.Height) for v in r],
              [(w['token'], w['Framerate'], w['Resolution.Width'], w['Resolution.Height']) for w in want])
    run.call('media GetVideoSources', videosources)

    # ---- PTZ
    def nodes():
        r = ptz.GetNodes()
        equal('nodes', [(n.token, n.Name) for n in r], [(n['token'], n['Name']) for n in S['ptz']['nodes']])
    run.call('ptz GetNodes', nodes)

    def configurations():
        r = ptz.GetConfigurations()
        # The daemon's PTZ configuration record has no name (only a profile's
        # copy of it has one): the answer's required Name goes out empty, and
        # the name is not compared.
        equal('configurations', [(c.token, c.NodeToken) for c in r],
              [(c['token'], c['NodeToken']) for c in S['ptz']['configurations']])
    run.call('ptz GetConfigurations', configurations)

    def options():
        token = S['ptz']['configurations'][0]['token']
        r = ptz.GetConfigurationOptions(ConfigurationToken=token)
        want = S['ptz']['configurationOptions']['Spaces']
        space = r.Spaces.AbsolutePanTiltPositionSpace[0]
        # A generic space has the generic range, whatever the daemon's units.
        equal('absolute pan-tilt space', (space.URI, space.XRange.Min, space.XRange.Max, space.YRange.Min, space.YRange.Max),
              (want['AbsolutePanTiltPositionSpace.URI'], -1.0, 1.0, -1.0, 1.0))
        zoom = r.Spaces.AbsoluteZoomPositionSpace[0]
        equal('absolute zoom space', (zoom.XRange.Min, zoom.XRange.Max), (0.0, 1.0))
    run.call('ptz GetConfigurationOptions', options)

    def presets():
        r = ptz.GetPresets(ProfileToken=profile)
        equal('presets', [(p.token, p.Name) for p in r],
              [(p['PresetToken'], p['PresetName']) for p in state()['ptz']['presets']])
    run.call('ptz GetPresets', presets)

    def setpreset():
        token = ptz.SetPreset(ProfileToken=profile, PresetName='Door')
        stored = [(p['PresetToken'], p['PresetName']) for p in state()['ptz']['presets']]
        if (token, 'Door') not in stored:
            raise AssertionError(f'SetPreset answered the token {token!r}; the state holds {stored!r}')
    run.call('ptz SetPreset', setpreset)
    run.call('ptz GetPresets after SetPreset', presets)

    # The daemon's units of a position as the generic values the standard
    # form gives: linear from the configuration's limits onto -1..1 and 0..1.
    def generic(p):
        c = state()['ptz']['configurations'][0]
        def onto(v, lo, hi, low):
            return round(low + (1 - low) * (v - lo) / (hi - lo), 6)
        return (onto(p['PanTilt.x'], c['PanTiltLimits.XRange.Min'], c['PanTiltLimits.XRange.Max'], -1),
                onto(p['PanTilt.y'], c['PanTiltLimits.YRange.Min'], c['PanTiltLimits.YRange.Max'], -1),
                onto(p['Zoom.x'], c['ZoomLimits.XRange.Min'], c['ZoomLimits.XRange.Max'], 0))

    def rawposition():
        p = state()['ptz']['status']['Position']
        return (p['PanTilt.x'], p['PanTilt.y'], p['Zoom.x'])

    def position():
        return generic(state()['ptz']['status']['Position'])

    def status():
        r = ptz.GetStatus(ProfileToken=profile)
        seen = (r.Position.PanTilt.x, r.Position.PanTilt.y, r.Position.Zoom.x)
        equal('position', seen, position())
        return seen
    run.call('ptz GetStatus', status)

    def gotopreset():
        target = next(p for p in state()['ptz']['presets'] if p['PresetToken'] == 'Preset_1')['listedPosition']
        ptz.GotoPreset(ProfileToken=profile, PresetToken='Preset_1')
        equal('position after GotoPreset', status(), generic(target))
    run.call('ptz GotoPreset, then GetStatus', gotopreset)

    def absolutemove():
        ptz.AbsoluteMove(ProfileToken=profile, Position={'PanTilt': {'x': 0.5, 'y': -0.5}, 'Zoom': {'x': 0.25}})
        equal('stored position after AbsoluteMove', rawposition(), (500, -500, 25))
        status()
    run.call('ptz AbsoluteMove, then GetStatus', absolutemove)

    def continuousmove():
        ptz.ContinuousMove(ProfileToken=profile, Velocity={'PanTilt': {'x': -1, 'y': 1}, 'Zoom': {'x': 0}})
        status()
    run.call('ptz ContinuousMove, then GetStatus', continuousmove)

    def stop():
        ptz.Stop(ProfileToken=profile, PanTilt=True, Zoom=True)
        status()
    run.call('ptz Stop, then GetStatus', stop)

    # ---- imaging
    source = S['media']['videoSources'][0]['token']

    def settings_equal(r):
        want = state()['media']['videoSources'][0]['Imaging']
        for k in ('Brightness', 'ColorSaturation', 'Contrast', 'Sharpness'):
            equal(k, r[k], float(want[k]))
        # The standard form leaves out an empty IrCutFilter (the schema's
        # enumeration has no empty value): absent reads as the empty text.
        equal('IrCutFilter', '' if r.IrCutFilter is None else r.IrCutFilter, want.get('IrCutFilter'))
    run.call('imaging GetImagingSettings', lambda: settings_equal(img.GetImagingSettings(VideoSourceToken=source)))

    def setsettings():
        img.SetImagingSettings(VideoSourceToken=source, ForcePersistence=True,
                               ImagingSettings={'Brightness': 61, 'ColorSaturation': 52, 'Contrast': 43, 'Sharpness': 34})
        want = state()['media']['videoSources'][0]['Imaging']
        equal('stored settings', [want[k] for k in ('Brightness', 'ColorSaturation', 'Contrast', 'Sharpness')],
              [61, 52, 43, 34])
        settings_equal(img.GetImagingSettings(VideoSourceToken=source))
    run.call('imaging SetImagingSettings, then GetImagingSettings', setsettings)

    def imagingoptions():
        r = img.GetOptions(VideoSourceToken=source)
        want = S['imaging']['options'][0]
        for k in ('Brightness', 'ColorSaturation', 'Contrast'):
            equal(f'{k} range', (r[k].Min, r[k].Max), (float(want[k + '.Min']), float(want[k + '.Max'])))
    run.call('imaging GetOptions', imagingoptions)

    # ---- events: the subscription's address comes from the answer
    subscription = {}

    def create():
        r = ev.CreatePullPointSubscription(InitialTerminationTime='PT60S')
        subscription['address'] = checkaddress(r.SubscriptionReference.Address._value_1, port)
    run.call('events CreatePullPointSubscription', create)
    if 'address' not in subscription:
        return
    pull = evc.create_service(PULLPOINT, subscription['address'])
    manager = evc.create_service(MANAGER, subscription['address'])

    def pullmessages():
        # An event raised at the daemon comes back, topic and data as raised.
        subprocess.run([configd, 'event', '--topic', 'tns1:VideoSource/MotionAlarm', '--source',
                        'VideoSourceConfigurationToken=VideoSourceConfig_1', '--data', 'State=true'], check=True)
        r = pull.PullMessages(Timeout='PT5S', MessageLimit=10)
        topics = [m.Topic._value_1 for m in r.NotificationMessage or []]
        equal('pulled topics', topics, ['tns1:VideoSource/MotionAlarm'])
    run.call('events PullMessages', pullmessages)
    def renew():
        r = manager.Renew(TerminationTime='PT60S')
        answered('{http://docs.oasis-open.org/wsn/b-2}RenewResponse')
        if r.TerminationTime is None:
            raise AssertionError('no TerminationTime')
    run.call('events Renew', renew)

    def unsubscribe():
        manager.Unsubscribe()
        answered('{http://docs.oasis-open.org/wsn/b-2}UnsubscribeResponse')
    run.call('events Unsubscribe', unsubscribe)


if __name__ == '__main__':
    sys.exit(main())
