#!/usr/bin/env python3
"""web_serve.py: the browser edition's development server (./web.sh --serve).

  web_serve.py --check PORT   is PORT a port this server can open on 127.0.0.1? (exit 0 or 2)
  web_serve.py PORT SITE      serve the folder SITE on 127.0.0.1:PORT until Ctrl+C

Python's own http.server answers HTTP/1.0 with no Cache-Control and compares If-Modified-Since
to the second, so a site rebuilt within a second, or copied with old times, can keep a browser
on an old service worker. This one answers HTTP/1.1 and tells every file by its content: each
answer carries a strong ETag (the hash of the bytes) and `Cache-Control: no-cache`, so the
browser asks again every time and a matching If-None-Match costs a 304 with no body. The file
names carry no build, so no file may be kept unasked: a page of one build with the program of
another would not run. The page and the service worker above all must never be stale.

Every answer, errors included, makes the page cross-origin isolated (COOP and COEP), which the
program's shared sound ring needs, and says the site's files are for this origin only (CORP).

A bad or busy port is one line on stderr and exit status 2, never a traceback.
"""
import errno
import hashlib
import http.server
import pathlib
import posixpath
import socket
import sys
import urllib.parse

HOST = "127.0.0.1"

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".svg": "image/svg+xml",
    ".txt": "text/plain; charset=utf-8",
    ".wav": "audio/wav",
}

ISOLATION = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
}


class PortError(Exception):
    pass


def parse_port(text):
    if not (text.isascii() and text.isdigit() and len(text) <= 5) or not 1 <= int(text) <= 65535:
        raise PortError(f"port {text!r} is not a number from 1 to 65535")
    return int(text)


def bind_error(port, e):
    if e.errno == errno.EADDRINUSE:
        why = "is already in use (another server?); choose another, e.g. ./web.sh --serve " + str(
            port + 1 if port < 65535 else 8080)
    elif e.errno == errno.EACCES:
        why = "may not be opened by this user (ports below 1024 need root)"
    else:
        why = f"cannot be opened: {e.strerror}"
    return PortError(f"port {port} on {HOST} {why}")


def check_port(port):
    """Binds the port as the server will (SO_REUSEADDR, as http.server does) and lets it go."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((HOST, port))
    except OSError as e:
        raise bind_error(port, e) from None
    finally:
        s.close()


def etag(data):
    """A strong tag of the bytes themselves, hashed at each request: no size or time can stand in
    for the content (a copied build keeps its times, a rebuild can keep sizes), and the largest
    file of the site hashes in about a millisecond."""
    return '"' + hashlib.sha256(data).hexdigest()[:32] + '"'


def matches(if_none_match, tag):
    """If-None-Match compares weakly: W/"x" matches "x"; * matches any existing file."""
    for candidate in if_none_match.split(","):
        candidate = candidate.strip()
        if candidate == "*" or candidate.removeprefix("W/") == tag:
            return True
    return False


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "tonalvia-web-serve"

    def version_string(self):
        return self.server_version

    def end_headers(self):
        for name, value in ISOLATION.items():
            self.send_header(name, value)
        super().end_headers()

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def locate(self):
        """The file a request names inside the site, or None."""
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if "\0" in name or not name.startswith("/"):
            return None
        rel = posixpath.normpath(name).lstrip("/")
        if name.endswith("/"):
            rel = posixpath.join(rel, "index.html")
        root = self.server.site
        path = (root / rel).resolve()
        if path != root and root not in path.parents:
            return None
        return path if path.is_file() else None

    def answer(self, with_body):
        path = self.locate()
        data = None
        if path is not None:
            try:
                data = path.read_bytes()
            except OSError:
                data = None
        if data is None:
            body = b"Not found\n"
            self.send_response(404)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            if with_body:
                self.wfile.write(body)
            return
        tag = etag(data)
        if matches(self.headers.get("If-None-Match", ""), tag):
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(path.suffix, "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        self.send_header("ETag", tag)
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        if with_body:
            self.wfile.write(data)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, site):
        self.site = pathlib.Path(site).resolve()
        super().__init__((HOST, port), Handler)

    def handle_error(self, request, client_address):
        # A browser that closes a connection early is no fault of the server's.
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)


def main(argv):
    try:
        if len(argv) == 2 and argv[0] == "--check":
            check_port(parse_port(argv[1]))
            return 0
        if len(argv) != 2 or argv[0].startswith("-"):
            print("usage: web_serve.py --check PORT | web_serve.py PORT SITE", file=sys.stderr)
            return 2
        port = parse_port(argv[0])
        if not pathlib.Path(argv[1], "index.html").is_file():
            print(f"web server: {argv[1]} holds no index.html (./web.sh builds the site)",
                  file=sys.stderr)
            return 2
        try:
            server = Server(port, argv[1])
        except OSError as e:
            raise bind_error(port, e) from None
    except PortError as e:
        print(f"web server: {e}", file=sys.stderr)
        return 2
    print(f"serving {argv[1]} on http://{HOST}:{port}/ (Ctrl+C ends)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
