// Real ONVIF clients with credentials against the stack with
// authentication on (started by run.sh): the right password serves, a wrong
// one fails, for every client.  The credentials are the run's own; every
// connection stays on the authenticated server's loopback port.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const loopback = require('./loopback');
const { call, cb } = require('./calls');

const PORT = Number(process.env.INTEROP_PORT);
const BASE = process.env.INTEROP_BASE;
const STATEFILE = process.env.INTEROP_STATE;
const USER = process.env.INTEROP_USER;
const PASSWORD = process.env.INTEROP_PASSWORD;
assert.ok(PORT > 0 && BASE && STATEFILE && USER && PASSWORD, 'run through run.sh');
loopback.install(PORT);
const S = JSON.parse(fs.readFileSync(STATEFILE, 'utf8'));
const profileTokens = S.media.profiles.map((p) => p.token);
const WRONG = PASSWORD + 'x';
const assertNoRefused = () => assert.deepEqual(loopback.refused, [], 'a client tried to leave loopback');

// onvif's Cam: WS-UsernameToken on every request; with useWSSecurity off it
// sends none, is answered 401 and retries with HTTP Digest.
for (const wsse of [true, false]) {
  test(`onvif (npm): Cam with ${wsse ? 'a UsernameToken' : 'HTTP Digest'}`, async (t) => {
    const { Cam } = require('onvif');
    const make = (password) => new Cam({
      hostname: '127.0.0.1', port: PORT, username: USER, password, timeout: 10000, autoconnect: false,
      useWSSecurity: wsse,
    });

    await t.test('the right password: device information and profiles', async () => {
      const cam = make(PASSWORD);
      const r = await call('onvif', 'connect', cb(cam, 'connect'));
      assert.ok(r.ok, r.error && r.error.message);
      for (const [service, url] of Object.entries(cam.uri)) {
        assert.equal(url.href, BASE, `service ${service}`);
        loopback.checkaddress(url.href, PORT, 80);
      }
      const di = await call('onvif', 'getDeviceInformation', cb(cam, 'getDeviceInformation'));
      assert.ok(di.ok, di.error && di.error.message);
      assert.equal(di.value.serialNumber, S.device.deviceInformation.SerialNumber);
      const p = await call('onvif', 'getProfiles', cb(cam, 'getProfiles'));
      assert.ok(p.ok, p.error && p.error.message);
      assert.deepEqual(p.value.map((x) => x.$.token), profileTokens);
    });

    await t.test('a wrong password: every protected call fails', async () => {
      const cam = make(WRONG);
      await call('onvif', 'connect', cb(cam, 'connect'));  // its first calls need no credentials
      if (!cam.uri || !cam.uri.media) cam.uri = { ...(cam.uri || {}), media: new URL(BASE), device: new URL(BASE) };
      const di = await call('onvif', 'getDeviceInformation', cb(cam, 'getDeviceInformation'));
      assert.equal(di.ok, false, 'getDeviceInformation succeeded with a wrong password');
      const p = await call('onvif', 'getProfiles', cb(cam, 'getProfiles'));
      assert.equal(p.ok, false, 'getProfiles succeeded with a wrong password');
    });

    assertNoRefused();
  });
}

test('node-onvif (npm): OnvifDevice with user and pass', async (t) => {
  const { OnvifDevice } = require('node-onvif');

  await t.test('the right password: init() and the profile list', async () => {
    const dev = new OnvifDevice({ xaddr: BASE, user: USER, pass: PASSWORD });
    const r = await call('node-onvif', 'init', () => dev.init());
    assert.ok(r.ok, r.error && r.error.message);
    assert.equal(r.value.SerialNumber, S.device.deviceInformation.SerialNumber);
    for (const service of ['device', 'media', 'events']) {
      if (dev.services[service]) loopback.checkaddress(dev.services[service].xaddr, PORT, 80);
    }
    assert.deepEqual(dev.getProfileList().map((p) => p.token), profileTokens);
  });

  await t.test('a wrong password: init() fails', async () => {
    const dev = new OnvifDevice({ xaddr: BASE, user: USER, pass: WRONG });
    const r = await call('node-onvif', 'init', () => dev.init());
    assert.equal(r.ok, false, 'init() succeeded with a wrong password');
  });

  assertNoRefused();
});
