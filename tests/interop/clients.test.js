// Real ONVIF clients against the running stack (started by run.sh).
//
// Every expected value is read from configd's state file, never written
// here; every call is bounded; every address taken from a response is
// checked to be loopback (and, for service addresses, the served port)
// before a client may use it, and the loopback guard refuses any other
// connection outright.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const loopback = require('./loopback');
const { call, cb } = require('./calls');

const PORT = Number(process.env.INTEROP_PORT);
const BASE = process.env.INTEROP_BASE;
const STATEFILE = process.env.INTEROP_STATE;
// The answer form the web server sets (ONVIF_FORM): where the clients see
// the two forms differ, each test says what each form gives.
const FORM = process.env.INTEROP_FORM || 'specified';
const STANDARD = FORM === 'standard';
assert.ok(PORT > 0 && BASE && STATEFILE, 'run through run.sh (INTEROP_PORT, INTEROP_BASE, INTEROP_STATE)');
assert.ok(['specified', 'standard'].includes(FORM), `INTEROP_FORM ${FORM}`);
loopback.install(PORT);

const state = () => JSON.parse(fs.readFileSync(STATEFILE, 'utf8'));
const S = state();
// A state value by its field name: configd writes record fields under their
// dotted names ("Resolution.Width"), within objects per record.
function pick(obj, path) {
  if (obj !== null && typeof obj === 'object' && path in obj) return obj[path];
  const dot = path.indexOf('.');
  assert.ok(dot > 0 && obj && typeof obj[path.slice(0, dot)] === 'object', `state has no field ${path}`);
  return pick(obj[path.slice(0, dot)], path.slice(dot + 1));
}
const byToken = (list, token) => {
  const item = list.find((x) => x.token === token);
  assert.ok(item, `state has no entry with token ${token}`);
  return item;
};
// What a client must see for each profile: token, name, encoder resolution and encoding.
const expectedProfiles = S.media.profiles.map((p) => {
  const enc = byToken(S.media.videoEncoderConfigurations, p.VideoEncoderConfiguration);
  return { token: p.token, name: p.Name, encoding: enc.Encoding, width: pick(enc, 'Resolution.Width'), height: pick(enc, 'Resolution.Height') };
});
const expectedStreamUri = 'rtsp://' + S.media.streamUri.Uri;
const serviceAddress = (xaddr) => loopback.checkaddress(xaddr, PORT, 80);
const streamAddress = (uri) => loopback.checkaddress(uri);  // any port: never connected to
const assertNoRefused = () => assert.deepEqual(loopback.refused, [], 'a client tried to leave loopback');

test(`onvif (npm): Cam, ${FORM} form`, async (t) => {
  const { Cam } = require('onvif');
  const warnings = [];
  const cam = new Cam({ hostname: '127.0.0.1', port: PORT, timeout: 10000, autoconnect: false });
  cam.on('warning', (w) => warnings.push(String(w)));
  const c = (name, ...args) => call('onvif', name, cb(cam, name, ...args));

  await t.test('connect without credentials: service addresses on loopback, no warning', async () => {
    const r = await c('connect');
    assert.ok(r.ok, r.error && r.error.message);
    assert.deepEqual(warnings, []);
    for (const [service, url] of Object.entries(cam.uri)) {
      assert.equal(url.href, BASE, `service ${service}`);
      serviceAddress(url.href);
    }
  });

  await t.test('device information, host name, scopes, date and time', async () => {
    const di = await c('getDeviceInformation');
    assert.ok(di.ok, di.error && di.error.message);
    const want = S.device.deviceInformation;
    assert.deepEqual(di.value, {
      manufacturer: want.Manufacturer, model: want.Model, firmwareVersion: want.FirmwareVersion,
      serialNumber: want.SerialNumber, hardwareId: want.HardwareId,
    });
    const hn = await c('getHostname');
    assert.ok(hn.ok, hn.error && hn.error.message);
    assert.equal(hn.value.name, S.device.hostname.Name);
    const sc = await c('getScopes');
    assert.ok(sc.ok, sc.error && sc.error.message);
    assert.deepEqual(sc.value.map((s) => s.scopeItem), S.device.scopes.map((s) => s.ScopeItem));
    const dt = await c('getSystemDateAndTime');
    assert.ok(dt.ok, dt.error && dt.error.message);
    assert.ok(dt.value instanceof Date && !Number.isNaN(dt.value.getTime()), `date ${dt.value}`);
  });

  await t.test('capabilities name the served address for every service', async () => {
    const r = await c('getCapabilities');
    assert.ok(r.ok, r.error && r.error.message);
    // The standard form names the PTZ service too.
    for (const service of ['device', 'media', 'events', 'imaging'].concat(STANDARD ? ['PTZ'] : [])) {
      assert.ok(r.value[service], `the capabilities name the ${service} service`);
      assert.equal(r.value[service].XAddr, BASE, service);
      serviceAddress(r.value[service].XAddr);
    }
  });

  await t.test('profiles: tokens, names, resolutions and encoders of the state', async () => {
    const r = await c('getProfiles');
    assert.ok(r.ok, r.error && r.error.message);
    const seen = r.value.map((p) => ({
      token: p.$.token, name: p.name, encoding: p.videoEncoderConfiguration.encoding,
      width: p.videoEncoderConfiguration.resolution.width, height: p.videoEncoderConfiguration.resolution.height,
    }));
    assert.deepEqual(seen, expectedProfiles);
  });

  await t.test('video sources', async () => {
    const r = await c('getVideoSources');
    assert.ok(r.ok, r.error && r.error.message);
    const list = [].concat(r.value);
    const want = S.media.videoSources[0];
    assert.equal(list[0].$.token, want.token);
    assert.deepEqual(list[0].resolution, { width: pick(want, 'Resolution.Width'), height: pick(want, 'Resolution.Height') });
    assert.equal(list[0].framerate, want.Framerate);
  });

  await t.test('stream URI of the first profile, RTSP and UDP', async () => {
    // The scheme follows the transport: UDP gets an upper-case "RTSP://".
    for (const [protocol, scheme] of [['RTSP', 'rtsp://'], ['UDP', 'RTSP://']]) {
      const r = await c('getStreamUri', { protocol, profileToken: expectedProfiles[0].token });
      assert.ok(r.ok, r.error && r.error.message);
      streamAddress(r.value.uri);
      assert.equal(r.value.uri, scheme + S.media.streamUri.Uri, protocol);
    }
  });

  await t.test('imaging settings of the video source: brightness, saturation and contrast only', async () => {
    const token = S.media.videoSources[0].token;
    const r = await c('getImagingSettings', { token });
    assert.ok(r.ok, r.error && r.error.message);
    const want = S.media.videoSources[0].Imaging;
    if (STANDARD) {
      // Every setting the daemon has; the three the Cam names are compared.
      assert.deepEqual([r.value.brightness, r.value.colorSaturation, r.value.contrast],
        [want.Brightness, want.ColorSaturation, want.Contrast]);
      return;
    }
    assert.deepEqual(r.value, {
      $: { VideoSourceToken: token },
      brightness: want.Brightness, colorSaturation: want.ColorSaturation, contrast: want.Contrast,
    });
  });

  await t.test('PTZ presets, status, and the position after a move', { skip: STANDARD && 'specified form only' }, async () => {
    const profileToken = expectedProfiles[0].token;
    // The capabilities name no PTZ service, so the Cam has no PTZ address
    // and its PTZ calls fail until the integrator gives it one: the same
    // path serves every service, so the device address is that address.
    assert.equal(cam.uri.ptz, undefined);
    const before = await c('getPresets', { profileToken });
    assert.equal(before.ok, false);
    cam.uri.ptz = require('url').parse(serviceAddress(cam.uri.device.href).href);

    // The presets are printed as tt:PTZPreset elements (with empty names)
    // where the Cam looks for Preset elements: it finds none.  The tokens
    // are in the document it received.
    const pr = await call('onvif', 'getPresets', () => new Promise((resolve, reject) =>
      cam.getPresets({ profileToken }, (err, presets, byToken, xml) => (err ? reject(err) : resolve({ presets, xml })))));
    assert.ok(pr.ok, pr.error && pr.error.message);
    assert.deepEqual(pr.value.presets, {});
    assert.deepEqual([...pr.value.xml.matchAll(/<tt:PTZPreset token="([^"]*)">/g)].map((m) => m[1]),
      S.ptz.presets.map((p) => p.PresetToken));

    // The position is printed as child elements (<tt:PanTilt><tt:x>1</tt:x>…)
    // where the Cam reads the x and y attributes of PanTilt and Zoom: it
    // reports 0 for every coordinate.  The values are in the document.
    const status = async () => {
      const r = await call('onvif', 'getStatus', () => new Promise((resolve, reject) =>
        cam.getStatus({ profileToken }, (err, st, xml) => (err ? reject(err) : resolve({ st, xml })))));
      assert.ok(r.ok, r.error && r.error.message);
      assert.deepEqual([r.value.st.position.x, r.value.st.position.y, r.value.st.position.zoom], [0, 0, 0]);
      const m = r.value.xml.match(/<tt:Position><tt:PanTilt><tt:x>(-?\d+)<\/tt:x><tt:y>(-?\d+)<\/tt:y>.*?<tt:Zoom><tt:x>(-?\d+)<\/tt:x>/);
      assert.ok(m, 'a position in the document');
      return m.slice(1, 4).map(Number);
    };
    const stored = () => {
      const p = state().ptz.status.Position;
      return [pick(p, 'PanTilt.x'), pick(p, 'PanTilt.y'), pick(p, 'Zoom.x')];
    };
    assert.deepEqual(await status(), stored());
    // The Cam writes each vector as one self-closing element with x and y
    // attributes (<PanTilt x=".." y=".."/>, <Zoom x=".."/>): of these only
    // the pan-tilt x reaches the daemon, as a whole number (0.5 arrives as 0).
    for (const [x, y, zoom, expected] of [[1, -1, 1, [1, 0, 0]], [0.5, -0.5, 0.5, [0, 0, 0]]]) {
      const mv = await c('absoluteMove', { profileToken, x, y, zoom });
      assert.ok(mv.ok, mv.error && mv.error.message);
      assert.deepEqual(stored(), expected, `stored after a move to ${x},${y},${zoom}`);
      assert.deepEqual(await status(), expected, `status after a move to ${x},${y},${zoom}`);
    }
  });

  await t.test('PTZ in the standard form: the PTZ address, presets by name and token', { skip: !STANDARD && 'standard form only' }, async () => {
    const profileToken = expectedProfiles[0].token;
    // The capabilities name the PTZ service, at the served address.
    assert.ok(cam.uri.ptz, 'the Cam has a PTZ address');
    assert.equal(serviceAddress(cam.uri.ptz.href).href, BASE);
    const pr = await c('getPresets', { profileToken });
    assert.ok(pr.ok, pr.error && pr.error.message);
    // The Cam keys its map by preset name, with the token as the value.
    assert.deepEqual(pr.value, Object.fromEntries(S.ptz.presets.map((p) => [p.PresetName, p.PresetToken])));
  });

  await t.test('PTZ in the standard form: the head\'s position, before and after moves', { skip: !STANDARD && 'standard form only' }, async () => {
    const profileToken = expectedProfiles[0].token;
    assert.ok(cam.uri.ptz, 'the Cam has a PTZ address');
    const stored = () => {
      const p = state().ptz.status.Position;
      return [pick(p, 'PanTilt.x'), pick(p, 'PanTilt.y'), pick(p, 'Zoom.x')];
    };
    const status = async () => {
      const r = await c('getStatus', { profileToken });
      assert.ok(r.ok, r.error && r.error.message);
      return [r.value.position.x, r.value.position.y, r.value.position.zoom];
    };
    // The standard form speaks ONVIF's generic spaces (pan and tilt -1..1,
    // zoom 0..1), mapped onto the daemon's units by the configuration's limits.
    const limits = S.ptz.configurations[0];
    const generic = ([x, y, zoom]) => [
      -1 + (2 * (x - pick(limits, 'PanTiltLimits.XRange.Min'))) / (pick(limits, 'PanTiltLimits.XRange.Max') - pick(limits, 'PanTiltLimits.XRange.Min')),
      -1 + (2 * (y - pick(limits, 'PanTiltLimits.YRange.Min'))) / (pick(limits, 'PanTiltLimits.YRange.Max') - pick(limits, 'PanTiltLimits.YRange.Min')),
      (zoom - pick(limits, 'ZoomLimits.XRange.Min')) / (pick(limits, 'ZoomLimits.XRange.Max') - pick(limits, 'ZoomLimits.XRange.Min')),
    ];
    assert.deepEqual(await status(), generic(stored()));
    // The Cam's self-closing <PanTilt x y/> and <Zoom x/> arrive as decimals.
    for (const [x, y, zoom, units] of [[0.5, -0.5, 0.25, [500, -500, 25]], [-1, 1, 0, [-1000, 1000, 0]]]) {
      const mv = await c('absoluteMove', { profileToken, x, y, zoom });
      assert.ok(mv.ok, mv.error && mv.error.message);
      assert.deepEqual(stored(), units, `stored after a move to ${x},${y},${zoom}`);
      assert.deepEqual(await status(), [x, y, zoom], `status after a move to ${x},${y},${zoom}`);
    }
  });

  await t.test('event properties: the fixed topic set', async () => {
    const r = await c('getEventProperties');
    assert.ok(r.ok, r.error && r.error.message);
    assert.ok(r.value.topicSet && typeof r.value.topicSet === 'object', 'a topic set');
  });

  assertNoRefused();
});

test(`node-onvif (npm): OnvifDevice, ${FORM} form`, async (t) => {
  const { OnvifDevice } = require('node-onvif');
  const dev = new OnvifDevice({ xaddr: BASE });
  const c = (name, fn) => call('node-onvif', name, fn);

  await t.test('init() resolves with the device information', async () => {
    const r = await c('init', () => dev.init());
    assert.ok(r.ok, r.error && r.error.message);
    const want = S.device.deviceInformation;
    assert.deepEqual(
      [r.value.Manufacturer, r.value.Model, r.value.FirmwareVersion, r.value.SerialNumber, r.value.HardwareId],
      [want.Manufacturer, want.Model, want.FirmwareVersion, want.SerialNumber, want.HardwareId]);
    for (const service of ['device', 'media', 'events']) {
      if (dev.services[service]) serviceAddress(dev.services[service].xaddr);
    }
  });

  await t.test('current profile and its stream URLs', async () => {
    const r = await c('getCurrentProfile', async () => dev.getCurrentProfile());
    assert.ok(r.ok && r.value, 'a current profile');
    assert.equal(r.value.token, expectedProfiles[0].token);
    assert.equal(r.value.name, expectedProfiles[0].name);
    assert.deepEqual([r.value.video.encoder.resolution.width, r.value.video.encoder.resolution.height],
      [expectedProfiles[0].width, expectedProfiles[0].height]);
    assert.equal(r.value.video.encoder.encoding, expectedProfiles[0].encoding);
    streamAddress(r.value.stream.rtsp);
    assert.equal(r.value.stream.rtsp, expectedStreamUri);
    const list = await c('getProfileList', async () => dev.getProfileList());
    assert.deepEqual(list.value.map((p) => p.token), expectedProfiles.map((p) => p.token));
  });

  assertNoRefused();
});

test(`node-onvif-ts (npm): OnvifDevice, ${FORM} form`, async (t) => {
  const { OnvifDevice } = require('node-onvif-ts');
  const dev = new OnvifDevice({ xaddr: BASE });
  const c = (name, fn) => call('node-onvif-ts', name, fn);
  // configd keeps positions in its own units over the PTZ configuration's
  // limits; the standard form speaks the generic spaces (pan and tilt -1..1,
  // zoom 0..1).
  const generic = (p) => {
    const l = state().ptz.configurations[0];
    const map = (v, min, max, gmin, gmax) => (max === min ? v : gmin + ((v - min) * (gmax - gmin)) / (max - min));
    return [map(pick(p, 'PanTilt.x'), l['PanTiltLimits.XRange.Min'], l['PanTiltLimits.XRange.Max'], -1, 1),
      map(pick(p, 'PanTilt.y'), l['PanTiltLimits.YRange.Min'], l['PanTiltLimits.YRange.Max'], -1, 1),
      map(pick(p, 'Zoom.x'), l['ZoomLimits.XRange.Min'], l['ZoomLimits.XRange.Max'], 0, 1)];
  };
  const stored = () => generic(state().ptz.status.Position);
  // The library reads every value as text: numbers are compared as numbers,
  // within what a position reads back to.
  const position = (v) => [Number(v.PanTilt.$.x), Number(v.PanTilt.$.y), Number(v.Zoom.$.x)];
  const near = (seen, want, what) => assert.ok(seen.length === want.length && seen.every((v, k) => Math.abs(v - want[k]) <= 0.002),
    `${what}: ${JSON.stringify(seen)}, want ${JSON.stringify(want)}`);
  const list = (x) => (x === undefined ? [] : [].concat(x));

  await t.test('init() resolves with the device information; service addresses on loopback', async () => {
    const r = await c('init', () => dev.init());
    assert.ok(r.ok, r.error && r.error.message);
    const want = S.device.deviceInformation;
    assert.deepEqual(r.value, {
      Manufacturer: want.Manufacturer, Model: want.Model, FirmwareVersion: want.FirmwareVersion,
      SerialNumber: want.SerialNumber, HardwareId: want.HardwareId,
    });
    for (const [service, s] of Object.entries(dev.services)) {
      if (s) assert.equal(serviceAddress(s.xaddr).href, BASE, service);
    }
    // The standard form names the PTZ service in the capabilities; the
    // specified form does not, and the library then has no PTZ service.
    assert.equal(Boolean(dev.services.ptz), STANDARD);
  });

  await t.test('profiles: the current profile, the list, the stream URL', async () => {
    const p = dev.getCurrentProfile();
    assert.ok(p, 'a current profile');
    const seen = dev.getProfileList().map((x) => ({
      token: x.token, name: x.name, encoding: x.video.encoder.encoding,
      width: x.video.encoder.resolution.width, height: x.video.encoder.resolution.height,
    }));
    assert.deepEqual(seen, expectedProfiles);
    assert.equal(p.token, expectedProfiles[0].token);
    streamAddress(p.stream.rtsp);
    assert.equal(p.stream.rtsp, expectedStreamUri);
  });

  await t.test('snapshot: the profile\'s address serves the picture', { skip: !STANDARD && 'standard form only (the web server names a snapshot there)' }, async () => {
    const p = dev.getCurrentProfile();
    assert.equal(serviceAddress(p.snapshot, PORT).pathname, '/snapshot.jpg');
    assert.equal(new URL(p.snapshot).searchParams.get('profile'), p.token);
    const r = await c('fetchSnapshot', () => dev.fetchSnapshot());
    assert.ok(r.ok, r.error && r.error.message);
    assert.equal(r.value.headers['content-type'], 'image/jpeg');
    assert.ok(Buffer.from(r.value.body).equals(fs.readFileSync(process.env.INTEROP_SNAPSHOT)), 'the served picture');
  });

  await t.test('PTZ: nodes, the position before and after moves', { skip: !STANDARD && 'standard form only' }, async () => {
    const ptz = dev.services.ptz;
    const profileToken = expectedProfiles[0].token;
    const nodes = await c('getNodes', () => ptz.getNodes());
    assert.ok(nodes.ok, nodes.error && nodes.error.message);
    assert.deepEqual(list(nodes.value.data.GetNodesResponse.PTZNode).map((n) => [n.$.token, n.Name]),
      S.ptz.nodes.map((n) => [n.token, n.Name]));
    // The library sends GetStatus without a profile token (the schema
    // requires one); the camera answers the head's status all the same.
    const status = async () => {
      const r = await c('getStatus', () => ptz.getStatus());
      assert.ok(r.ok, r.error && r.error.message);
      return position(r.value.data.GetStatusResponse.PTZStatus.Position);
    };
    near(await status(), stored(), 'status at the start');
    for (const [x, y, z] of [[1, -1, 1], [-0.5, 0.5, 0.25]]) {
      const mv = await c('absoluteMove', () => ptz.absoluteMove({ ProfileToken: profileToken, Position: { x, y, z }, Speed: { x: 1, y: 1, z: 1 } }));
      assert.ok(mv.ok, mv.error && mv.error.message);
      near(stored(), [x, y, z], `stored after a move to ${x},${y},${z}`);
      near(await status(), [x, y, z], `status after a move to ${x},${y},${z}`);
    }
  });

  await t.test('PTZ presets: listed, set, and gone to', { skip: !STANDARD && 'standard form only' }, async () => {
    const ptz = dev.services.ptz;
    const profileToken = expectedProfiles[0].token;
    const presets = async () => {
      const r = await c('getPresets', () => ptz.getPresets({ ProfileToken: profileToken }));
      assert.ok(r.ok, r.error && r.error.message);
      return list(r.value.data.GetPresetsResponse.Preset);
    };
    const before = await presets();
    assert.deepEqual(before.map((p) => [p.$.token, p.Name]), state().ptz.presets.map((p) => [p.PresetToken, p.PresetName]));
    for (const p of before) {
      near(position(p.PTZPosition), generic(state().ptz.presets.find((s) => s.PresetToken === p.$.token).listedPosition), p.$.token);
    }
    const set = await c('setPreset', () => ptz.setPreset({ ProfileToken: profileToken, PresetName: 'Gate', PresetToken: '' }));
    assert.ok(set.ok, set.error && set.error.message);
    const token = set.value.data.SetPresetResponse.PresetToken;
    assert.ok(state().ptz.presets.some((p) => p.PresetToken === token && p.PresetName === 'Gate'), `preset ${token} stored as Gate`);
    assert.deepEqual((await presets()).map((p) => [p.$.token, p.Name]), state().ptz.presets.map((p) => [p.PresetToken, p.PresetName]));
    const target = S.ptz.presets[1];
    const go = await c('gotoPreset', () => ptz.gotoPreset({ ProfileToken: profileToken, PresetToken: target.PresetToken, Speed: { x: 1, y: 1, z: 1 } }));
    assert.ok(go.ok, go.error && go.error.message);
    near(stored(), generic(target.listedPosition), `stored after going to ${target.PresetToken}`);
  });

  assertNoRefused();
});
