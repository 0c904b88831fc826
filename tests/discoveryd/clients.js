// npm onvif's Discovery.probe and node-onvif's startProbe, in the client's
// namespace, must find the camera at its address.  Neither is let connect
// anywhere (resolve: false; every TCP connection is refused by the guard),
// and every address they report is checked to be the camera's own.
'use strict';
const net = require('net');
const assert = require('assert');
const cam = process.env.DISC_CAM_ADDR;
const port = Number(process.env.DISC_HTTP_PORT);
const want = `http://${cam}:${port}/onvif/device_service`;

const origconnect = net.Socket.prototype.connect;
net.Socket.prototype.connect = function () {
  throw new Error('a discovery client tried to open a TCP connection');
};

function checkxaddr(x) {
  const u = new URL(x);
  assert.strictEqual(u.hostname, cam, `an address outside the namespaces: ${x}`);
}

async function npmonvif() {
  const { Discovery } = require('onvif');
  const found = await new Promise((resolve, reject) => {
    Discovery.probe({ timeout: 3000, resolve: false }, (err, list) => (err ? reject(err) : resolve(list)));
  });
  assert.strictEqual(found.length, 1, `npm onvif found ${found.length} devices`);
  const m = found[0].probeMatches.probeMatch;
  const xaddrs = String(m.XAddrs).split(' ');
  xaddrs.forEach(checkxaddr);
  assert.strictEqual(xaddrs[0], want);
  console.log(`ok   npm onvif Discovery.probe: ${m.endpointReference.address} at ${xaddrs[0]}`);
}

async function nodeonvif() {
  const onvif = require('node-onvif');
  const list = await onvif.startProbe();
  assert.strictEqual(list.length, 1, `node-onvif found ${list.length} devices`);
  list[0].xaddrs.forEach(checkxaddr);
  assert.strictEqual(list[0].xaddrs[0], want);
  console.log(`ok   node-onvif startProbe: ${list[0].urn} "${list[0].name}" at ${list[0].xaddrs[0]}`);
}

(async () => {
  await npmonvif();
  await nodeonvif();
  net.Socket.prototype.connect = origconnect;
})().catch((e) => {
  console.error(`FAIL ${e.stack || e}`);
  process.exit(1);
});
