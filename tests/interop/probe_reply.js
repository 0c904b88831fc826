// Test stand-in for the camera's discovery answer, for onvif-util only.
// onvif-util sends a discovery probe to the multicast group before it talks
// to the address it is given, and goes on only with an answer.  Inside the
// loopback-only namespace of onvif_util.sh this answers on lo alone: it
// replies to 127.0.0.1 only, naming the one service address XADDR (which
// must be a loopback http address) and configd's scopes.
//
//   node probe_reply.js XADDR STATEFILE
'use strict';
const dgram = require('dgram');
const fs = require('fs');
const [xaddr, statefile] = process.argv.slice(2);
if (!/^http:\/\/127\.0\.0\.1:\d+\//.test(xaddr || '')) {
  console.error('probe_reply: the service address must be http://127.0.0.1:PORT/...');
  process.exit(2);
}
const scopes = JSON.parse(fs.readFileSync(statefile, 'utf8')).device.scopes
  .map((s) => s.ScopeItem).join(' ');
const sock = dgram.createSocket({ type: 'udp4', reuseAddr: true });
sock.on('message', (msg, from) => {
  const probe = msg.toString();
  const id = (probe.match(/MessageID>([^<]+)</) || [])[1];
  if (!/discovery\/Probe</.test(probe) || !id) return;
  console.log(`probe_reply: probe from port ${from.port}, answering with ${xaddr}`);
  const reply = '<?xml version="1.0" encoding="UTF-8"?>' +
    '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"' +
    ' xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing"' +
    ' xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery"' +
    ' xmlns:dn="http://www.onvif.org/ver10/network/wsdl"><s:Header>' +
    '<a:MessageID>urn:uuid:00000000-0000-4000-8000-000000000001</a:MessageID>' +
    `<a:RelatesTo>${id}</a:RelatesTo>` +
    '<a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>' +
    '<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>' +
    '</s:Header><s:Body><d:ProbeMatches><d:ProbeMatch>' +
    '<a:EndpointReference><a:Address>urn:uuid:00000000-0000-4000-8000-000000000002</a:Address></a:EndpointReference>' +
    `<d:Types>dn:NetworkVideoTransmitter</d:Types><d:Scopes>${scopes}</d:Scopes>` +
    `<d:XAddrs>${xaddr}</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>` +
    '</d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>';
  sock.send(reply, from.port, '127.0.0.1');
});
sock.bind(3702, '0.0.0.0', () => {
  sock.addMembership('239.255.255.250', '127.0.0.1');
  console.log('probe_reply: listening on 239.255.255.250:3702 via lo');
});
