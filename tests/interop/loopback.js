// Keeps every client of this process on loopback.
//
// install(ports) wraps net.Socket#connect, through which every HTTP request
// of the client libraries goes: a connection to anything but 127.0.0.0/8 or
// ::1 on a served port is refused before a byte leaves, and recorded, so
// that the test fails even where a library swallows the error.
// checkaddress() is the same rule for addresses read from responses (XAddrs,
// stream URIs) before they are handed to a client.
'use strict';
const net = require('net');

const refused = [];

function isloopbackhost(host) {
  const h = String(host).replace(/^\[|\]$/g, '');
  if (net.isIPv4(h)) return h.split('.')[0] === '127';
  if (net.isIPv6(h)) return h === '::1' || /^::ffff:127\./i.test(h);
  return false;  // names are not resolved: only literal loopback addresses pass
}

// Throws unless url names a loopback host and, when port is given, that port.
function checkaddress(url, port, defaultport) {
  let u;
  try {
    u = new URL(url);
  } catch (e) {
    throw new Error(`address from a response is not a URL: ${JSON.stringify(url)}`);
  }
  if (!isloopbackhost(u.hostname))
    throw new Error(`address from a response leaves loopback: ${url}`);
  const p = u.port === '' ? defaultport : Number(u.port);
  if (port !== undefined && p !== port)
    throw new Error(`address from a response names port ${p}, not the served ${port}: ${url}`);
  return u;
}

function install(ports) {
  ports = [].concat(ports);
  const original = net.Socket.prototype.connect;
  net.Socket.prototype.connect = function (...args) {
    let opts = args[0];
    if (Array.isArray(opts)) opts = opts[0];  // internal normalised form
    let host, p;
    if (opts !== null && typeof opts === 'object') {
      if (typeof opts.path === 'string' && (opts.port === undefined || opts.port === null))
        return original.apply(this, args);  // a local (Unix) socket
      host = opts.host === undefined || opts.host === null ? 'localhost' : opts.host;
      p = Number(opts.port);
    } else {
      p = Number(opts);
      host = typeof args[1] === 'string' ? args[1] : 'localhost';
    }
    if (!isloopbackhost(host) || !ports.includes(p)) {
      const why = `refused a connection to ${host}:${p} (only 127.0.0.0/8 or ::1 on port ${ports.join(' or ')})`;
      refused.push(why);
      process.nextTick(() => this.destroy(new Error(why)));
      return this;
    }
    return original.apply(this, args);
  };
}

module.exports = { install, checkaddress, isloopbackhost, refused };
