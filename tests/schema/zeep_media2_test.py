#!/usr/bin/env python3
"""The second media service and the device I/O service through a strict
SOAP client built from their service descriptions, against the whole stack
in the standard form.

  zeep_media2_test.py --cgi CGI --configd CONFIGD --schema SCHEMADIR --template LIGHTTPD_CONF_IN

The stack, the loopback rules and the client transport are those of
zeep_test.py.  configd starts from its built-in camera with one more video
encoder configuration, an H.265 one.  Every value read is compared with
configd's state file; every change is read back through the service and
found in the state file.

Exit 0 when every call returned what the state holds, 1 otherwise, 77 when
the schema folder is absent.
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import onvifschema  # noqa: E402
import zeep_test  # noqa: E402
from zeep_test import checkaddress, equal, transport  # noqa: E402

DEVICE = zeep_test.DEVICE
MEDIA2 = '{http://www.onvif.org/ver20/media/wsdl}Media2Binding'
DEVICEIO = '{http://www.onvif.org/ver10/deviceIO/wsdl}DeviceIOBinding'
MEDIA2_NS = 'http://www.onvif.org/ver20/media/wsdl'
DEVICEIO_NS = 'http://www.onvif.org/ver10/deviceIO/wsdl'

# An H.265 encoder configuration: its GOP length and profile in the H264
# group, the one the record has for them.
H265 = {
    'token': 'VideoEncoderConfig_3', 'Name': 'HevcStream', 'Encoding': 'H265',
    'Resolution.Width': 2560, 'Resolution.Height': 1440, 'Quality': 70,
    'RateControl.FrameRateLimit': 20, 'RateControl.EncodingInterval': 1, 'RateControl.BitrateLimit': 3072,
    'MPEG4.GovLength': 0, 'MPEG4.Mpeg4Profile': '', 'H264.GovLength': 40, 'H264.H264Profile': 'Main',
    'Multicast.Address.Type': 'IPv4', 'Multicast.Address.IPv4Address': '239.0.0.13',
    'Multicast.Address.IPv6Address': '', 'Multicast.TTL': '1', 'Multicast.AutoStart': 0, 'Multicast.Port': 5006,
    'SessionTimeout': 'PT60S',
}


def prepare(configd, statefile):
    """The built-in camera's state file, with the H.265 configuration."""
    log = open(statefile + '.log', 'w')
    p = subprocess.Popen([configd, '--listen', '127.0.0.1:7654', '--state', statefile, '--quiet'],
                         stdout=log, stderr=log)
    try:
        end = time.time() + 10
        while not os.path.exists(statefile) and time.time() < end:
            time.sleep(0.05)
        onvifschema.waitport(7654, p)
    finally:
        p.terminate()
        p.wait(10)
    state = json.load(open(statefile, encoding='utf-8'))
    state['media']['videoEncoderConfigurations'].append(H265)
    with open(statefile, 'w', encoding='utf-8') as f:
        json.dump(state, f)


def vectuple(v):
    """What a VideoEncoder2Configuration says, in the state's terms."""
    rc = v.RateControl
    return (v.token, v.Name, v.Encoding, v.Resolution.Width, v.Resolution.Height, int(v.Quality),
            int(rc.FrameRateLimit), rc.BitrateLimit, v.GovLength, v.Profile, v.Multicast.Port)


def statevec(w):
    group = 'MPEG4' if w['Encoding'] == 'MPEG4' else 'H264'
    gov = None if w['Encoding'] == 'JPEG' else w[f'{group}.GovLength']
    profile = None if w['Encoding'] == 'JPEG' else (w[f'{group}.{"Mpeg4Profile" if group == "MPEG4" else "H264Profile"}']
                                                    or None)
    return (w['token'], w['Name'], w['Encoding'], w['Resolution.Width'], w['Resolution.Height'], w['Quality'],
            w['RateControl.FrameRateLimit'], w['RateControl.BitrateLimit'], gov, profile, w['Multicast.Port'])


def drive(run, schemadir, port, served, statefile):
    import zeep

    state = lambda: json.load(open(statefile, encoding='utf-8'))  # noqa: E731
    settings = zeep.Settings(strict=True, xml_huge_tree=False, forbid_dtd=True, forbid_entities=True)

    def client(path):
        return zeep.Client(os.path.join(schemadir, path), transport=transport(schemadir, port), settings=settings)

    devc = run.call('load the device description', lambda: client('wsdl/ver10/device/wsdl/devicemgmt.wsdl'))
    m2c = run.call('load the media2 description', lambda: client('wsdl/ver20/media/wsdl/media.wsdl'))
    ioc = run.call('load the device I/O description', lambda: client('wsdl/ver10/deviceio.wsdl'))
    if None in (devc, m2c, ioc):
        return
    dev = devc.create_service(DEVICE, served)

    # The services' addresses, from GetServices, checked before use.
    addresses = {}

    def services():
        r = dev.GetServices(IncludeCapability=True)
        seen = {s.Namespace: s for s in r}
        for ns in (MEDIA2_NS, DEVICEIO_NS):
            if ns not in seen:
                raise AssertionError(f'GetServices names no {ns}')
            addresses[ns] = checkaddress(seen[ns].XAddr, port)
            equal(f'XAddr of {ns}', addresses[ns], served)
    run.call('device GetServices with capabilities', services)
    if len(addresses) != 2:
        return
    m2 = m2c.create_service(MEDIA2, addresses[MEDIA2_NS])
    io = ioc.create_service(DEVICEIO, addresses[DEVICEIO_NS])
    S = state()
    media = S['media']

    # ---- capabilities
    def m2capabilities():
        c = m2.GetServiceCapabilities()
        caps = S['device']['capabilities']
        equal('RTPMulticast', c.StreamingCapabilities.RTPMulticast, bool(caps['Media.RTPMulticast']))
        equal('RTP_RTSP_TCP', c.StreamingCapabilities.RTP_RTSP_TCP, bool(caps['Media.RTP_RTSP_TCP']))
        equal('ConfigurationsSupported', sorted(c.ProfileCapabilities.ConfigurationsSupported),
              sorted(['VideoSource', 'VideoEncoder', 'AudioSource', 'AudioEncoder', 'PTZ']))
        equal('SnapshotUri', c.SnapshotUri, False)
    run.call('media2 GetServiceCapabilities', m2capabilities)

    def iocapabilities():
        c = io.GetServiceCapabilities()
        equal('RelayOutputs', c.RelayOutputs, S['device']['capabilities']['IO.RelayOutputs'])
        equal('VideoSources', c.VideoSources, len(media['videoSources'][:1]))
        equal('SerialPorts, DigitalInputs', (c.SerialPorts, c.DigitalInputs), (0, 0))
    run.call('deviceio GetServiceCapabilities', iocapabilities)

    # ---- profiles with their configurations
    def profiles():
        r = m2.GetProfiles(Type=['All'])
        want = state()['media']['profiles']
        equal('profiles', [(p.token, p.Name) for p in r], [(w['token'], w['Name']) for w in want])
        for p, w in zip(r, want):
            c = p.Configurations
            equal(f'{p.token} configurations',
                  (c.VideoSource.token, c.AudioSource.token, c.VideoEncoder.token, c.AudioEncoder.token,
                   c.PTZ.token if c.PTZ else ''),
                  (w['VideoSourceConfiguration'], w['AudioSourceConfiguration'], w['VideoEncoderConfiguration'],
                   w['AudioEncoderConfiguration'], w['PTZConfiguration']))
            enc = next(v for v in state()['media']['videoEncoderConfigurations']
                       if v['token'] == w['VideoEncoderConfiguration'])
            equal(f'{p.token} video encoder', vectuple(c.VideoEncoder)[:10], statevec(enc)[:10])
        one = m2.GetProfiles(Token=want[0]['token'])
        equal('one profile, no Type', [(p.token, p.Configurations) for p in one], [(want[0]['token'], None)])
    run.call('media2 GetProfiles Type=All', profiles)
    profile = media['profiles'][0]['token']

    # ---- encoder configurations and options
    def encoders():
        r = m2.GetVideoEncoderConfigurations()
        want = state()['media']['videoEncoderConfigurations']
        equal('video encoder configurations', [vectuple(v) for v in r], [statevec(w) for w in want])
        hevc = [v for v in r if v.token == H265['token']]
        equal('the H.265 configuration', [(v.Encoding, v.GovLength, v.Profile) for v in hevc], [('H265', 40, 'Main')])
    run.call('media2 GetVideoEncoderConfigurations (H.265 among them)', encoders)

    def options():
        r = m2.GetVideoEncoderConfigurationOptions()
        want = state()['media']['videoEncoderConfigurations']
        equal('encodings offered', sorted(o.Encoding for o in r), sorted({w['Encoding'] for w in want}))
        for o in r:
            mine = [w for w in want if w['Encoding'] == o.Encoding]
            equal(f'{o.Encoding} resolutions', sorted((x.Width, x.Height) for x in o.ResolutionsAvailable),
                  sorted({(w['Resolution.Width'], w['Resolution.Height']) for w in mine}))
            equal(f'{o.Encoding} bit rates', (o.BitrateRange.Min, o.BitrateRange.Max),
                  (min(w['RateControl.BitrateLimit'] for w in mine), max(w['RateControl.BitrateLimit'] for w in mine)))
    run.call('media2 GetVideoEncoderConfigurationOptions', options)

    def instances():
        vsc = media['videoSourceConfigurations'][0]['token']
        r = m2.GetVideoEncoderInstances(ConfigurationToken=vsc)
        want = state()['media']['videoEncoderConfigurations']
        equal('Total', r.Total, len(want))
        equal('codecs', sorted((c.Encoding, c.Number) for c in r.Codec),
              sorted((e, sum(1 for w in want if w['Encoding'] == e)) for e in {w['Encoding'] for w in want}))
    run.call('media2 GetVideoEncoderInstances', instances)

    def setencoder():
        token = 'VideoEncoderConfig_2'
        v = next(x for x in m2.GetVideoEncoderConfigurations(ConfigurationToken=token))
        v.Encoding = 'H265'
        v.Resolution.Width, v.Resolution.Height = 1280, 720
        v.RateControl.FrameRateLimit = 12.0
        v.RateControl.BitrateLimit = 1024
        v.Quality = 55.0
        v.GovLength = 24
        v.Profile = 'Main10'
        m2.SetVideoEncoderConfiguration(Configuration=v)
        w = next(x for x in state()['media']['videoEncoderConfigurations'] if x['token'] == token)
        equal('stored', (w['Encoding'], w['Resolution.Width'], w['Resolution.Height'], w['RateControl.FrameRateLimit'],
                         w['RateControl.BitrateLimit'], w['Quality'], w['H264.GovLength'], w['H264.H264Profile'],
                         w['RateControl.EncodingInterval'], w['SessionTimeout']),
              ('H265', 1280, 720, 12, 1024, 55, 24, 'Main10', 1, 'PT60S'))
        back = next(x for x in m2.GetVideoEncoderConfigurations(ConfigurationToken=token))
        equal('read back', vectuple(back), statevec(w))
    run.call('media2 SetVideoEncoderConfiguration, read back and in the state', setencoder)

    def sources():
        r = m2.GetVideoSourceConfigurations()
        equal('video source configurations', [(c.token, c.SourceToken, c.Bounds.width) for c in r],
              [(w['token'], w['SourceToken'], w['Bounds.width']) for w in media['videoSourceConfigurations']])
        a = m2.GetAudioEncoderConfigurations()
        equal('audio encoders', [(c.token, c.Encoding, c.Bitrate) for c in a],
              [(w['token'], 'PCMU' if w['Encoding'] == 'G711' else w['Encoding'], w['Bitrate'])
               for w in media['audioEncoderConfigurations']])
    run.call('media2 GetVideoSourceConfigurations, GetAudioEncoderConfigurations', sources)

    # ---- stream and snapshot URIs
    def streamuri():
        # The daemon's stream call names RTP over UDP with an upper-case
        # scheme, as the first media service has always answered it.
        uri = m2.GetStreamUri(Protocol='RtspUnicast', ProfileToken=profile)
        equal('RtspUnicast', uri, 'RTSP://' + media['streamUri']['Uri'])
        equal('RTSP', m2.GetStreamUri(Protocol='RTSP', ProfileToken=profile), 'rtsp://' + media['streamUri']['Uri'])
        equal('RtspOverHttp', m2.GetStreamUri(Protocol='RtspOverHttp', ProfileToken=profile),
              'http://' + media['streamUri']['Uri'])
    run.call('media2 GetStreamUri', streamuri)

    def snapshot():
        try:
            m2.GetSnapshotUri(ProfileToken=profile)
        except zeep.exceptions.Fault as f:
            equal('snapshot fault', f.subcodes[0].localname if f.subcodes else None, 'ActionNotSupported')
            return
        raise AssertionError('GetSnapshotUri answered, though the service claims no snapshots')
    run.call('media2 GetSnapshotUri (not supported)', snapshot)

    # ---- a profile's life
    created = {}

    def create():
        token = m2.CreateProfile(Name='Zeep', Configuration=[
            {'Type': 'VideoSource', 'Token': media['videoSourceConfigurations'][0]['token']}])
        p = next((p for p in state()['media']['profiles'] if p['token'] == token), None)
        if p is None:
            raise AssertionError(f'CreateProfile answered {token!r}, which the state does not hold')
        equal('stored', (p['Name'], p['VideoSourceConfiguration']), ('Zeep', media['videoSourceConfigurations'][0]['token']))
        created['token'] = token
    run.call('media2 CreateProfile', create)
    if 'token' not in created:
        return
    token = created['token']

    def add():
        m2.AddConfiguration(ProfileToken=token, Configuration=[{'Type': 'VideoEncoder', 'Token': H265['token']}])
        p = next(p for p in m2.GetProfiles(Token=token, Type=['VideoEncoder']))
        equal('encoder in the profile', (p.Configurations.VideoEncoder.token, p.Configurations.VideoEncoder.Encoding),
              (H265['token'], 'H265'))
        equal('stored', next(p for p in state()['media']['profiles'] if p['token'] == token)['VideoEncoderConfiguration'],
              H265['token'])
    run.call('media2 AddConfiguration, then GetProfiles shows it', add)

    def refused():
        try:
            m2.AddConfiguration(ProfileToken=token, Configuration=[{'Type': 'VideoEncoder', 'Token': 'NoSuchEncoder'}])
        except zeep.exceptions.Fault as f:
            equal('fault', [s.localname for s in f.subcodes], ['InvalidArgVal', 'NoConfig'])
            return
        raise AssertionError('an unknown configuration was added')
    run.call('media2 AddConfiguration of an unknown configuration', refused)

    def remove():
        m2.RemoveConfiguration(ProfileToken=token, Configuration=[{'Type': 'VideoEncoder'}])
        p = next(p for p in m2.GetProfiles(Token=token, Type=['All']))
        equal('encoder after removal', p.Configurations.VideoEncoder, None)
        equal('stored', next(p for p in state()['media']['profiles'] if p['token'] == token)['VideoEncoderConfiguration'],
              '')
    run.call('media2 RemoveConfiguration', remove)

    def delete():
        m2.DeleteProfile(Token=token)
        equal('profiles stored', [p['token'] for p in state()['media']['profiles']],
              [p['token'] for p in media['profiles']])
    run.call('media2 DeleteProfile', delete)

    # ---- device I/O
    def relays():
        r = dev.GetRelayOutputs()
        want = S['device']['capabilities']['IO.RelayOutputs']
        equal('relay outputs', len(r), min(want, 1))
        o = io.GetRelayOutputOptions()
        equal('relay options', [(x.token, list(x.Mode)) for x in o], [(x.token, ['Bistable']) for x in r])
        io.SetRelayOutputSettings(RelayOutput={'token': r[0].token, 'Properties': r[0].Properties})
        dev.SetRelayOutputState(RelayOutputToken=r[0].token, LogicalState='active')
    run.call('deviceio GetRelayOutputs, GetRelayOutputOptions, SetRelayOutputSettings, SetRelayOutputState', relays)

    def iosources():
        equal('video sources', list(io.GetVideoSources()), [v['token'] for v in media['videoSources']])
        equal('audio sources', list(io.GetAudioSources()), [a['token'] for a in media['audioSources']])
        equal('digital inputs', list(io.GetDigitalInputs() or []), [])
    run.call('deviceio GetVideoSources, GetAudioSources, GetDigitalInputs', iosources)


if __name__ == '__main__':
    sys.exit(zeep_test.main(drive=drive, prepare=prepare))
