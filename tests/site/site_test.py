#!/usr/bin/env python3
"""The browser edition's build and serve tools, without a browser or a build:
  ServeCommand  ./web.sh --serve refuses a bad or busy port at once, before building
  Server        scripts/web_serve.py: HTTP/1.1, ETag and 304, no-cache, isolation headers
  Guide         scripts/web_guide.py: the guide page holds the whole guide, the page's passages
                in place of the window's, as UTF-8
  Icons         scripts/web_icons.py: favicon.ico and the maskable icons the manifest names

  site_test.py CLASS   (run by ctest as site.CLASS; TONALVIA_SOURCE_DIR names the source tree)
"""
import html.parser
import http.client
import json
import os
import pathlib
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

SOURCE = pathlib.Path(os.environ.get("TONALVIA_SOURCE_DIR",
                                     pathlib.Path(__file__).resolve().parents[2]))
# The tools are imported for their tables; no byte code is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(SOURCE / "scripts"))
import web_guide  # noqa: E402
import web_icons  # noqa: E402

PYTHON = sys.executable


def listening_socket():
    """A socket listening on a free port of 127.0.0.1: that port is busy while it is open."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(1)
    return s


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ServeCommand(unittest.TestCase):
    """web.sh copied beside a stand-in for its first build step, which leaves a mark."""

    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="tonalvia-serve-"))
        self.addCleanup(shutil.rmtree, self.dir)
        (self.dir / "scripts").mkdir()
        shutil.copy(SOURCE / "web.sh", self.dir)
        shutil.copy(SOURCE / "scripts" / "web_serve.py", self.dir / "scripts")
        (self.dir / "scripts" / "ensure_packages.sh").write_text(
            'touch "$(dirname "$0")/../built"\nexit 1\n')

    def run_web(self, *args):
        return subprocess.run(["bash", str(self.dir / "web.sh"), *args], capture_output=True,
                              text=True, timeout=30)

    def test_bad_ports_fail_at_once(self):
        busy = listening_socket()
        self.addCleanup(busy.close)
        cases = [
            (["--serve", "abc"], "not a number"),
            (["--serve", ""], "not a number"),
            (["--serve", "0"], "not a number from 1 to 65535"),
            (["--serve", "65536"], "not a number from 1 to 65535"),
            (["--serve", "-1"], "not a number"),
            (["--serve", "8080x"], "not a number"),
            (["--serve", "99999999999999999999"], "not a number"),
            (["--serve", str(busy.getsockname()[1])], "already in use"),
            (["--serve", "8080", "more"], "usage"),
            (["--bogus"], "usage"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.run_web(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertNotIn("Traceback", r.stderr)
                self.assertFalse((self.dir / "built").exists(), "began building")

    def test_free_port_goes_on_to_build(self):
        r = self.run_web("--serve", str(free_port()))
        self.assertTrue((self.dir / "built").exists(), r.stderr)


class Server(unittest.TestCase):
    FILES = {
        "index.html": b"<!doctype html><title>t</title>",
        "anleitung.html": b"<!doctype html><title>a</title>",
        "service_worker.js": b"self.x = 1;",
        "tonalvia-program.wasm": b"\0asm\1\0\0\0",
        "manifest.webmanifest": b"{}",
        "sub/page.js": b"export const x = 1;",
    }

    def setUp(self):
        self.site = pathlib.Path(tempfile.mkdtemp(prefix="tonalvia-site-"))
        self.addCleanup(shutil.rmtree, self.site)
        for name, data in self.FILES.items():
            (self.site / name).parent.mkdir(parents=True, exist_ok=True)
            (self.site / name).write_bytes(data)
        self.port = free_port()
        self.server = subprocess.Popen(
            [PYTHON, str(SOURCE / "scripts" / "web_serve.py"), str(self.port), str(self.site)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self.stop)
        self.assertIn("serving", self.server.stdout.readline())
        self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        self.addCleanup(self.conn.close)

    def stop(self):
        self.server.terminate()
        self.server.wait(timeout=10)
        self.server.stdout.close()

    def get(self, path, method="GET", **headers):
        # One connection for all: HTTP/1.1 keeps it open.
        self.conn.request(method, path, headers=headers)
        r = self.conn.getresponse()
        return r, r.read()

    def assert_isolated(self, r):
        self.assertEqual(r.version, 11)
        self.assertEqual(r.getheader("Cross-Origin-Opener-Policy"), "same-origin")
        self.assertEqual(r.getheader("Cross-Origin-Embedder-Policy"), "require-corp")
        self.assertEqual(r.getheader("Cross-Origin-Resource-Policy"), "same-origin")

    def test_every_file_revalidates_by_its_content(self):
        cases = [
            ("/", "index.html", "text/html; charset=utf-8"),
            ("/index.html", "index.html", "text/html; charset=utf-8"),
            ("/anleitung.html", "anleitung.html", "text/html; charset=utf-8"),
            ("/service_worker.js", "service_worker.js", "text/javascript; charset=utf-8"),
            ("/tonalvia-program.wasm", "tonalvia-program.wasm", "application/wasm"),
            ("/manifest.webmanifest", "manifest.webmanifest", "application/manifest+json"),
            ("/sub/page.js?v=1", "sub/page.js", "text/javascript; charset=utf-8"),
        ]
        for path, name, kind in cases:
            with self.subTest(path=path):
                r, body = self.get(path)
                self.assertEqual(r.status, 200)
                self.assert_isolated(r)
                self.assertEqual(body, self.FILES[name])
                self.assertEqual(r.getheader("Content-Type"), kind)
                self.assertEqual(r.getheader("Cache-Control"), "no-cache")
                tag = r.getheader("ETag")
                self.assertRegex(tag, r'^"[0-9a-f]{32}"$')
                for sent in (tag, "W/" + tag, '"other", ' + tag, "*"):
                    r, body = self.get(path, **{"If-None-Match": sent})
                    self.assertEqual((r.status, body), (304, b""), sent)
                    self.assert_isolated(r)
                    self.assertEqual(r.getheader("ETag"), tag)
                    self.assertEqual(r.getheader("Cache-Control"), "no-cache")
                r, body = self.get(path, **{"If-None-Match": '"other"'})
                self.assertEqual((r.status, body), (200, self.FILES[name]))
                r, body = self.get(path, method="HEAD")
                self.assertEqual((r.status, body), (200, b""))
                self.assertEqual(r.getheader("Content-Length"), str(len(self.FILES[name])))

    def test_a_rebuilt_file_with_its_old_size_and_time_is_a_new_version(self):
        path = self.site / "service_worker.js"
        r, _ = self.get("/service_worker.js")
        old_tag = r.getheader("ETag")
        st = path.stat()
        path.write_bytes(b"self.x = 2;")
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
        r, body = self.get("/service_worker.js", **{"If-None-Match": old_tag})
        self.assertEqual((r.status, body), (200, b"self.x = 2;"))
        self.assertNotEqual(r.getheader("ETag"), old_tag)

    def test_what_is_not_a_file_of_the_site_is_not_found(self):
        outside = self.site.parent / (self.site.name + "-secret")
        outside.write_text("secret")
        self.addCleanup(outside.unlink)
        for path in ("/nothing.js", "/sub", "/../" + outside.name, "/%2e%2e/" + outside.name,
                     "/sub/../../" + outside.name, "/index.html%00"):
            with self.subTest(path=path):
                r, body = self.get(path)
                self.assertEqual(r.status, 404)
                self.assert_isolated(r)
                self.assertNotIn(b"secret", body)
        self.conn.request("POST", "/", body=b"x")
        r = self.conn.getresponse()
        r.read()
        self.assertEqual(r.status, 501)
        self.assertEqual(r.getheader("Cross-Origin-Embedder-Policy"), "require-corp")

    def test_a_port_taken_meanwhile_is_one_line(self):
        r = subprocess.run([PYTHON, str(SOURCE / "scripts" / "web_serve.py"), str(self.port),
                            str(self.site)], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
        self.assertIn("already in use", r.stderr)


class Text(html.parser.HTMLParser):
    """The text of a page as a reader sees it, and the ids it carries."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.ids = set()
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        self.in_style = tag == "style"
        for name, value in attrs:
            if name == "id":
                self.ids.add(value)
        if tag != "a":
            self.parts.append(" ")

    def handle_endtag(self, tag):
        self.in_style = False
        if tag != "a":
            self.parts.append(" ")

    def handle_data(self, data):
        if not self.in_style:
            self.parts.append(data)


def flat(line):
    """A line of the guide as its words, without a list item's dash."""
    return " ".join(line.split()).removeprefix("- ")


class Guide(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="tonalvia-guide-"))
        self.addCleanup(shutil.rmtree, self.dir)
        self.source = (SOURCE / "data" / "Tonalvia.txt").read_text(encoding="utf-8")

    def generate(self, text):
        src = self.dir / "Tonalvia.txt"
        out = self.dir / "anleitung.html"
        src.write_text(text, encoding="utf-8")
        r = subprocess.run([PYTHON, str(SOURCE / "scripts" / "web_guide.py"), str(src),
                            str(out)], capture_output=True, text=True, timeout=30)
        return r, out

    def test_the_page_holds_the_guide_with_the_pages_passages(self):
        r, out = self.generate(self.source)
        self.assertEqual(r.returncode, 0, r.stderr)
        raw = out.read_bytes()
        page = raw.decode("utf-8")  # strict: the page is valid UTF-8
        self.assertIn('<meta charset="utf-8">', page)
        self.assertIn('<html lang="de">', page)
        reader = Text()
        reader.feed(page)
        text = flat("".join(reader.parts))
        # The window's passages are gone as a whole; every other line of the guide is there.
        replaced = set()
        for old, new in web_guide.PAGE_TEXT:
            at = self.source.index(old)
            first = self.source.count("\n", 0, at)
            replaced.update(range(first, first + old.count("\n")))
            for line in new.splitlines():
                if line.strip() and not set(line.strip()) <= {"-"}:
                    self.assertTrue(flat(line) in text, line)
        for number, line in enumerate(self.source.splitlines()):
            if number in replaced or not line.strip() or set(line.strip()) <= {"=", "-"}:
                continue
            self.assertTrue(flat(line) in text, f"line {number + 1}: {line}")
        for window_only in ("Strg+L", "Strg+R", "Strg+B", "--ear", "Titelzeile", "Startmenü",
                            "tonalvia-launch", "~/.local", "xdg-user-dir", "./run.sh",
                            "TONALVIA_PICTURES_DIR", "Das Fenster"):
            self.assertNotIn(window_only, text)
        for offered in ("Bildschirmfoto speichern", "?ear=left", "linkes Ohr",
                        "Auslieferungszustand", "Hinweis neben dem Bildschirm", "https://"):
            self.assertIn(offered, text)
        # The notes link to the error messages and the guide's cross references work.
        self.assertEqual({f"abschnitt-{n}" for n in range(1, 8)}, reader.ids)
        self.assertIn("Bitte Tonalvia.txt lesen.", text)
        for target in re.findall(r'href="#([^"]+)"', page):
            self.assertIn(target, reader.ids)

    def test_a_guide_edited_past_a_passage_stops_the_build(self):
        old = next(p for p, _ in web_guide.PAGE_TEXT if "Strg+B (beide)" in p)
        edited = self.source.replace(old, old.replace("Strg+B (beide)", "Strg+B (beidseitig)"))
        self.assertNotEqual(edited, self.source)
        r, out = self.generate(edited)
        self.assertEqual(r.returncode, 1)
        self.assertIn("tonalvia --ear left", r.stderr)
        self.assertIn("PAGE_TEXT", r.stderr)
        self.assertFalse(out.exists())

    def test_a_guide_that_is_not_utf8_is_refused(self):
        src = self.dir / "Tonalvia.txt"
        src.write_bytes(self.source.encode("cp437", errors="replace"))
        r = subprocess.run([PYTHON, str(SOURCE / "scripts" / "web_guide.py"), str(src),
                            str(self.dir / "out.html")], capture_output=True, text=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn("not UTF-8", r.stderr)


class Icons(unittest.TestCase):
    def test_favicon_and_maskable_icons(self):
        if not shutil.which("rsvg-convert"):
            self.skipTest("no rsvg-convert")
        site = pathlib.Path(tempfile.mkdtemp(prefix="tonalvia-icons-"))
        self.addCleanup(shutil.rmtree, site)
        subprocess.run([PYTHON, str(SOURCE / "scripts" / "web_icons.py"),
                        str(SOURCE / "packaging" / "tonalvia.svg"), str(site)], check=True,
                       timeout=60)
        ico = (site / "favicon.ico").read_bytes()
        self.assertEqual(struct.unpack("<HHH", ico[:6]), (0, 1, 3))
        for i, size in enumerate((16, 32, 48)):
            w, h, _, _, _, _, length, offset = struct.unpack("<BBBBHHII", ico[6 + 16 * i:22 + 16 * i])
            png = ico[offset:offset + length]
            self.assertEqual((w, h), (size, size))
            self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", png[16:24]), (size, size))
        manifest = json.loads((SOURCE / "web" / "manifest.webmanifest").read_text())
        maskable = [i for i in manifest["icons"] if i["purpose"] == "maskable"]
        self.assertTrue(maskable)
        for icon in maskable:
            size = int(icon["sizes"].split("x")[0])
            png = (site / icon["src"]).read_bytes()
            self.assertEqual(struct.unpack(">II", png[16:24]), (size, size))
            # The icon's square, corners included, inside the circle every mask keeps.
            wrapped = ET.fromstring(web_icons.maskable_svg(
                SOURCE / "packaging" / "tonalvia.svg", size))
            nested = wrapped.find("{http://www.w3.org/2000/svg}svg")
            x, side = int(nested.get("x")), int(nested.get("width"))
            self.assertLessEqual(side / 2 * 2 ** 0.5, 0.4 * size)
            self.assertEqual(x, (size - side) // 2)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=1)
