// Requests that intake refuses or that name no operation, through the web
// server: each must still be answered with a response that a strict HTTP
// parser (Node's) accepts, its header block the CGI's own lines, its body
// one SOAP envelope.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const http = require('http');

const BASE = new URL(process.env.INTEROP_BASE);
assert.ok(['127.0.0.1', 'localhost', '[::1]'].includes(BASE.hostname), 'the stack must be on loopback');

function send(method, body, headers) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: BASE.hostname, port: BASE.port, path: BASE.pathname, method, headers, insecureHTTPParser: false },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, raw: res.rawHeaders, body: Buffer.concat(chunks).toString('utf8') }));
      });
    req.setTimeout(10000, () => req.destroy(new Error('no answer within 10 s')));
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const fault = { type: /^application\/soap\+xml/, answer: /<soap:Body><soap:Fault>.*<\/soap:Fault><\/soap:Body><\/soap:Envelope>\r\n$/ };
const fallback = { type: /^text\/xml/, answer: /<tds:WsdlUrl>Other!<\/tds:WsdlUrl><\/tds:GetWsdlUrlResponse><\/soap:Body><\/soap:Envelope>$/ };
const cases = [
  { what: 'an empty POST', method: 'POST', body: '', headers: { 'Content-Length': '0', 'Content-Type': 'application/soap+xml' }, ...fault },
  { what: 'a PUT', method: 'PUT', body: '<a/>', headers: { 'Content-Type': 'application/soap+xml' }, ...fault },
  { what: 'a one-byte body', method: 'POST', body: 'x', headers: { 'Content-Type': 'application/soap+xml' }, ...fallback },
];

for (const c of cases) {
  test(`${c.what} is answered with a well-formed HTTP response`, async () => {
    const r = await send(c.method, c.body, c.headers);
    const names = [];
    for (let i = 0; i < r.raw.length; i += 2) names.push(r.raw[i].toLowerCase());
    assert.ok(!names.some((n) => n.startsWith('getcgivars') || n.startsWith('couldn')), `a diagnostic in the header block: ${names}`);
    assert.match(r.headers['content-type'] || '', c.type);
    assert.match(r.body, /^<\?xml[^>]*\?><soap:Envelope [^>]*>/);
    assert.match(r.body, c.answer);
  });
}
