// A static server of the site that counts the requests for each file (its path, without the
// query), for the first-visit test and its benchmark. With etag, every answer carries a strong
// ETag and `Cache-Control: no-cache`, and a matching If-None-Match costs a 304; without, it sends
// no caching headers at all. Neither isolates the page.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { contentType } from './content_types.mjs';


export function siteFiles(dir) {
  return fs
    .readdirSync(dir, { recursive: true })
    .filter((f) => fs.statSync(path.join(dir, f)).isFile())
    .map((f) => f.split(path.sep).join('/'))
    .sort();
}

export function countingServer(dir, { etag = false } = {}) {
  const counts = new Map();
  let bytes = 0;
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '');
    const rel = name === '' ? 'index.html' : name;
    counts.set(rel, (counts.get(rel) || 0) + 1);
    const file = path.join(dir, rel);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const data = fs.readFileSync(file);
    const headers = { 'Content-Type': contentType(file) };
    if (etag) {
      const tag = `"${crypto.createHash('sha256').update(data).digest('hex').slice(0, 32)}"`;
      headers.ETag = tag;
      headers['Cache-Control'] = 'no-cache';
      if (req.headers['if-none-match'] === tag) {
        res.writeHead(304, headers).end();
        return;
      }
    }
    bytes += data.length;
    res.writeHead(200, { ...headers, 'Content-Length': data.length });
    res.end(data);
  });
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        counts,
        bytes: () => bytes,
        close: () =>
          new Promise((ok) => {
            server.close(() => ok());
            for (const s of sockets) s.destroy();
          }),
      })
    );
  });
}
