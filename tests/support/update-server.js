'use strict';
// A local HTTPS update server with a throw-away CA, and minisign signatures made with a throw-away key.
const crypto = require('crypto');
const { execFileSync } = require('child_process');
const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');

// A CA and a certificate for 127.0.0.1 signed by it, made with the openssl tool.
function makeCertificates() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-ca-'));
  const run = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'ignore' });
  run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=ramu test CA',
    '-keyout', 'ca.key', '-out', 'ca.pem');
  run('req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', 'server.key', '-out', 'server.csr');
  fs.writeFileSync(path.join(dir, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1\n');
  run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-days', '2',
    '-extfile', 'ext.cnf', '-out', 'server.pem');
  return {
    dir,
    caFile: path.join(dir, 'ca.pem'),
    key: fs.readFileSync(path.join(dir, 'server.key')),
    cert: fs.readFileSync(path.join(dir, 'server.pem')),
  };
}

const b64 = (buffer) => Buffer.from(buffer).toString('base64');

// A minisign key pair; `publicKeyFile` and `sign` give Base64 of the files' text, as configuration and
// manifest carry them.
function makeMinisignKey() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const id = crypto.randomBytes(8);
  const signBytes = (bytes) => crypto.sign(null, bytes, privateKey);
  return {
    publicKeyFile: b64(`untrusted comment: test key\n${b64(Buffer.concat([Buffer.from('Ed'), id, raw]))}\n`),
    sign(data, { prehashed = true, comment = 'timestamp:0' } = {}) {
      const message = prehashed ? crypto.createHash('blake2b512').update(data).digest() : data;
      const signature = signBytes(message);
      const line = Buffer.concat([Buffer.from(prehashed ? 'ED' : 'Ed'), id, signature]);
      const global = signBytes(Buffer.concat([signature, Buffer.from(comment)]));
      return b64(`untrusted comment: sig\n${b64(line)}\ntrusted comment: ${comment}\n${b64(global)}\n`);
    },
  };
}

// Serves routes[path] = { status, body, type }; every request is logged with its time, method, path and headers.
async function startServer(certificates, routes) {
  const requests = [];
  const server = https.createServer({ key: certificates.key, cert: certificates.cert }, (req, res) => {
    const entry = { at: Date.now(), method: req.method, path: req.url, headers: req.headers, done: false };
    requests.push(entry);
    const route = routes[req.url];
    if (!route) {
      res.writeHead(404).end();
    } else {
      res.writeHead(route.status, { 'Content-Type': route.type || 'application/json' });
      res.end(route.body);
    }
    res.on('finish', () => (entry.done = true));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { requests, port: server.address().port, close: () => new Promise((r) => server.close(r)) };
}

module.exports = { makeCertificates, makeMinisignKey, startServer };
