// The site served another way than serveSite() serves it, by a server of its own (another
// origin, so that no service worker of another check's visit serves it) in front of that one:
//   serviceWorker: false  its script is not found, as where the service worker cannot install:
//                         the page runs online and is isolated only if the headers isolate it
//   isolating: true       every response carries the headers that isolate the page, as
//                         `./web.sh --serve` sends them
//   appended: { 'bridge.js': code }  code run at the end of a file of the site, to hold up the
//                         program's worker at a chosen moment
// With no service worker and no isolating headers the page has no shared memory: the program's
// worker hands the sound to the worklet over their message port.
import http from 'node:http';

export function serveVariant(siteUrl, { serviceWorker = true, isolating = false, appended = {} } = {}) {
  const server = http.createServer(async (req, res) => {
    try {
      const name = new URL(req.url, siteUrl).pathname.slice(1);
      if (!serviceWorker && name === 'service_worker.js') {
        res.writeHead(404);
        res.end();
        return;
      }
      const r = await fetch(new URL(req.url, siteUrl));
      const headers = { 'Content-Type': r.headers.get('content-type') || 'application/octet-stream' };
      if (isolating) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      let body = Buffer.from(await r.arrayBuffer());
      if (r.ok && appended[name]) body = Buffer.concat([body, Buffer.from(`\n${appended[name]}\n`)]);
      res.writeHead(r.status, headers);
      res.end(body);
    } catch (e) {
      res.writeHead(502);
      res.end(String(e));
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}
