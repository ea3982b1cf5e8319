#!/usr/bin/env python3
"""web_icons.py SVG SITE: the site's maskable icons and its favicon, drawn from the app icon.

  SITE/icon-maskable-192.png, icon-maskable-512.png
      The icon on the page's black, for launchers that cut icons into their own shape (a circle,
      a squircle): only the middle circle of 80 % of the width is sure to be seen, so the icon's
      square sits whole inside it, scaled by a whole factor so its pixel edges stay crisp.
  SITE/favicon.ico
      16, 32 and 48 px, PNG inside an ICO: browsers ask for /favicon.ico on their own, and a page
      of any build gets an answer from it.

Drawn with rsvg-convert (librsvg), as the other icons of the site are.
"""
import math
import pathlib
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SVG_NS = "http://www.w3.org/2000/svg"
BACKGROUND = "#000000"  # the manifest's background_color: the screen's black
SAFE = 0.8  # the diameter of the circle every mask keeps, as a share of the icon's width
FAVICON_SIZES = (16, 32, 48)


def render(svg_path, size, out):
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), str(svg_path), "-o",
                    str(out)], check=True)


def maskable_svg(svg_path, size):
    """The icon's own SVG, nested at the middle of a full-bleed square of SIZE units."""
    ET.register_namespace("", SVG_NS)
    icon = ET.parse(svg_path).getroot()
    view = [float(v) for v in icon.get("viewBox").split()]
    width = view[2]
    # The icon is a square: its corners must lie inside the safe circle.
    scale = math.floor(SAFE / math.sqrt(2) * size / width)
    if scale < 1:
        raise ValueError(f"{size} px is too small for a maskable icon")
    side = int(scale * width)
    offset = (size - side) // 2
    root = ET.Element(f"{{{SVG_NS}}}svg", {
        "width": str(size), "height": str(size), "viewBox": f"0 0 {size} {size}",
        "shape-rendering": "crispEdges"})
    ET.SubElement(root, f"{{{SVG_NS}}}rect", {
        "width": str(size), "height": str(size), "fill": BACKGROUND})
    for name, value in (("x", offset), ("y", offset), ("width", side), ("height", side)):
        icon.set(name, str(value))
    root.append(icon)
    return ET.tostring(root, encoding="unicode")


def ico(pngs):
    """An ICO file holding the PNG images (size, bytes) as they are."""
    head = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(head) + 16 * len(pngs)
    entries = b""
    data = b""
    for size, png in pngs:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png),
                               offset + len(data))
        data += png
    return head + entries + data


def main(argv):
    if len(argv) != 2:
        print("usage: web_icons.py SVG SITE", file=sys.stderr)
        return 2
    svg_path, site = pathlib.Path(argv[0]), pathlib.Path(argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        for size in (192, 512):
            wrapped = pathlib.Path(tmp, f"maskable-{size}.svg")
            wrapped.write_text(maskable_svg(svg_path, size), encoding="utf-8")
            render(wrapped, size, site / f"icon-maskable-{size}.png")
        pngs = []
        for size in FAVICON_SIZES:
            out = pathlib.Path(tmp, f"favicon-{size}.png")
            render(svg_path, size, out)
            pngs.append((size, out.read_bytes()))
    (site / "favicon.ico").write_bytes(ico(pngs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
