// Bounded, logged client calls.
'use strict';

const CALL_MS = 15000;

function brief(value) {
  let text;
  try {
    text = typeof value === 'string' ? value : JSON.stringify(value);
  } catch (e) {
    text = String(value);
  }
  if (text === undefined) text = String(value);
  return text.length > 600 ? text.slice(0, 600) + '…' : text;
}

// Runs fn (which returns a promise) with a deadline; prints the call and
// what it returned or why it failed.  Resolves to {ok, value, error}.
async function call(client, name, fn, ms = CALL_MS) {
  let timer;
  const deadline = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer within ${ms} ms`)), ms);
  });
  try {
    const value = await Promise.race([fn(), deadline]);
    console.log(`[${client}] ${name} -> ok: ${brief(value)}`);
    return { ok: true, value };
  } catch (error) {
    console.log(`[${client}] ${name} -> error: ${brief(error && error.message ? error.message : error)}`);
    return { ok: false, error };
  } finally {
    clearTimeout(timer);
  }
}

// Turns a node-style callback method into a promise of its first result.
function cb(obj, method, ...args) {
  return () =>
    new Promise((resolve, reject) => {
      obj[method](...args, (err, result) => (err ? reject(err) : resolve(result)));
    });
}

module.exports = { call, cb, brief, CALL_MS };
