// Compares what onvif-util printed for each call with configd's state file.
//
//   node onvif_util_check.js OUTDIR STATEFILE
// OUTDIR holds one file per call, named as run by onvif_util.sh.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const [outdir, statefile] = process.argv.slice(2);
const S = JSON.parse(fs.readFileSync(statefile, 'utf8'));
const out = (name) => fs.readFileSync(path.join(outdir, name), 'utf8');
const field = (text, label) => {
  const m = text.match(new RegExp('^\\s*' + label + ':[ \\t]*(.*?)\\s*$', 'm'));
  assert.ok(m, `no "${label}:" line in:\n${text}`);
  return m[1];
};
let failed = 0;
const check = (name, fn) => {
  try { fn(); console.log(`ok   ${name}`); } catch (e) { failed++; console.log(`FAIL ${name}\n${e.message}`); }
};

const profiles = S.media.profiles;
const encoder = (p) => S.media.videoEncoderConfigurations.find((v) => v.token === p.VideoEncoderConfiguration);

check('session: device information (serial number)', () => {
  const t = out('profiles');
  assert.match(t, /successfully connected to host/);
  assert.equal(field(t, 'serial'), S.device.deviceInformation.SerialNumber);
});
check('get profiles: both tokens, in order', () => {
  const tokens = [...out('profiles').matchAll(/Token (\d+): (\S+)/g)].map((m) => [+m[1], m[2]]);
  assert.deepEqual(tokens, profiles.map((p, i) => [i, p.token]));
});
profiles.forEach((p, i) => check(`get profile ${i}: ${p.token}'s encoder settings`, () => {
  const t = out(`profile${i}`);
  const e = encoder(p);
  assert.match(t, new RegExp(`Profile set to ${p.token}\\b`));
  assert.equal(+field(t, 'Width'), e['Resolution.Width']);
  assert.equal(+field(t, 'Height'), e['Resolution.Height']);
  assert.equal(+field(t, 'Frame Rate'), e['RateControl.FrameRateLimit']);
  assert.equal(+field(t, 'Gov Length'), e['H264.GovLength']);
  assert.equal(+field(t, 'Bitrate'), e['RateControl.BitrateLimit']);
}));
check('get time: zone, daylight saving, source, NTP server, offset', () => {
  const t = out('time');
  const d = S.device.systemDateAndTime;
  assert.equal(field(t, 'Timezone'), d.TZ);
  assert.equal(field(t, 'DST'), d.DaylightSavings ? 'Yes' : 'No');
  assert.equal(field(t, 'Time Set By'), d.DateTimeType);
  assert.equal(field(t, 'NTP Server'), S.device.ntp['First.DNSname']);
  const offset = field(t, 'Time Offset').match(/^(-?\d+) seconds$/);
  assert.ok(offset && Math.abs(+offset[1]) <= 5, `offset from this machine's clock: ${field(t, 'Time Offset')}`);
});
check('get rtsp: the first profile\'s stream URI', () => {
  const t = out('rtsp');
  assert.match(t, new RegExp(`Profile set to ${profiles[0].token}\\b`));
  const uris = t.match(/^\s*(\S+:\/\/\S+)\s*$/gm) || [];
  assert.deepEqual(uris.map((u) => u.trim()), ['rtsp://' + S.media.streamUri.Uri]);
});
process.exit(failed ? 1 : 0);
