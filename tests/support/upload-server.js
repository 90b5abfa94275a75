'use strict';
// A manufacturing endpoint for tests on 127.0.0.1: records the multipart fields and files of every POST and
// answers the allowed page origin, as a real endpoint must for a cross-origin upload.
const http = require('http');

// The parts of a multipart body: { fields: {name: text}, files: {name: {name, type, text}} }.
function readMultipart(body, contentType) {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/.exec(contentType || '');
  const fields = {};
  const files = {};
  if (!boundary) return { fields, files };
  const marker = `--${boundary[1] || boundary[2]}`;
  for (const part of body.toString('utf8').split(marker).slice(1, -1)) {
    const split = part.indexOf('\r\n\r\n');
    const head = part.slice(0, split);
    const text = part.slice(split + 4, part.length - 2);
    const name = /name="([^"]*)"/.exec(head)[1];
    const fileName = /filename="([^"]*)"/.exec(head);
    if (fileName) files[name] = { name: fileName[1], type: (/Content-Type: (\S+)/i.exec(head) || [])[1], text };
    else fields[name] = text;
  }
  return { fields, files };
}

async function receiveUploads({ status = 200, answer = 'OK' } = {}) {
  const uploads = [];
  let origin = null;
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      if (request.method === 'POST') uploads.push(readMultipart(Buffer.concat(chunks), request.headers['content-type']));
      response.writeHead(status, origin ? { 'Access-Control-Allow-Origin': origin } : {});
      response.end(answer);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/upload`,
    uploads,
    allow(pageOrigin) {
      origin = pageOrigin;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

module.exports = { receiveUploads };
