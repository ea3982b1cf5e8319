#!/usr/bin/env python3
"""web_offline.py SITE: writes SITE/service_worker.js for the site as it is now.

The worker's build is a hash over every file of the site (path and content), so any change to
any file is a new build with its own cache; the worker keeps each file's SHA-256 to check what
it fetches when it installs. The build is also written into index.html (<html data-build=...>):
the page names it in every file it loads after its start, so that it keeps to its own build.
Run it last, once every other file of the site is in place.
"""
import hashlib
import json
import pathlib
import sys

WORKER = "service_worker.js"


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: web_offline.py SITE", file=sys.stderr)
        return 2
    site = pathlib.Path(sys.argv[1])
    template = pathlib.Path(__file__).resolve().parent.parent / "web" / WORKER
    files = {}
    for p in sorted(site.rglob("*")):
        rel = p.relative_to(site).as_posix()
        if p.is_file() and rel != WORKER:
            files[rel] = hashlib.sha256(p.read_bytes()).hexdigest()
    build = hashlib.sha256(json.dumps(files, sort_keys=True).encode()).hexdigest()[:16]
    index = site / "index.html"
    page = index.read_text(encoding="utf-8")
    if page.count("<html ") != 1:
        print(f"web_offline.py: {index} has no single <html ...> tag", file=sys.stderr)
        return 1
    index.write_text(page.replace("<html ", f'<html data-build="{build}" ', 1), encoding="utf-8")
    files["index.html"] = hashlib.sha256(index.read_bytes()).hexdigest()
    text = template.read_text(encoding="utf-8")
    for placeholder in ("'@BUILD@'", "'@FILES@'"):
        if text.count(placeholder) != 1:
            print(f"web_offline.py: {template} lacks {placeholder}", file=sys.stderr)
            return 1
    text = text.replace("'@BUILD@'", json.dumps(build)).replace(
        "'@FILES@'", json.dumps(files, indent=2, sort_keys=True))
    (site / WORKER).write_text(text, encoding="utf-8")
    print(f"offline: build {build}, {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
