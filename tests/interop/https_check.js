// The npm onvif Cam over TLS (tests/interop/https.sh): it trusts the test's
// self-signed certificate only, may connect only to 127.0.0.1 on the TLS
// port, and must read the device information that configd holds, with
// every service address it learnt on https:// and that port.
'use strict';
const fs = require('fs');
const loopback = require('./loopback');
const { Cam } = require('onvif');

const port = Number(process.env.HTTPS_PORT);
const ca = fs.readFileSync(process.env.HTTPS_CA);
const state = JSON.parse(fs.readFileSync(process.env.HTTPS_STATE, 'utf8'));
loopback.install([port]);

function fail(why) {
  console.error(`FAIL: ${why}`);
  process.exit(1);
}
setTimeout(() => fail('no answer within 60 s'), 60000).unref();

const cam = new Cam({
  hostname: '127.0.0.1', port, path: '/onvif/device_service', useSecure: true,
  secureOpts: { ca, rejectUnauthorized: true }, autoconnect: false, timeout: 10000,
});
cam.connect((err) => {
  if (err) fail(`connect over TLS: ${err.message}`);
  if (loopback.refused.length) fail(`connections refused: ${loopback.refused.join('; ')}`);
  const uris = Object.entries(cam.uri || {});
  if (uris.length === 0) fail('the Cam learnt no service address');
  for (const [service, u] of uris) {
    const href = typeof u === 'string' ? u : u.href;
    loopback.checkaddress(href, port, 443);
    if (!href.startsWith('https://')) fail(`${service} address is not https: ${href}`);
  }
  console.log(`https: Cam connected over TLS; ${uris.length} service addresses, all https://127.0.0.1:${port}`);
  cam.getDeviceInformation((e, info) => {
    if (e) fail(`getDeviceInformation over TLS: ${e.message}`);
    const manufacturer = (state.device.deviceInformation || {}).Manufacturer;
    if (!manufacturer || info.manufacturer !== manufacturer)
      fail(`manufacturer ${JSON.stringify(info.manufacturer)}, configd holds ${JSON.stringify(manufacturer)}`);
    if (loopback.refused.length) fail(`connections refused: ${loopback.refused.join('; ')}`);
    console.log(`https: getDeviceInformation over TLS: ${info.manufacturer} ${info.model}`);
    process.exit(0);
  });
});
