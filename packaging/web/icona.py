"""Writes the page's icons into the folder FOLDER: icona.svg, the one the
browser shows in its tab, and icona-192.png and icona-512.png, the ones a
phone or a tablet puts on its home screen, where an SVG will not do
everywhere (Safari takes a PNG alone).

    icona.py FOLDER

All three are drawn from the one shape below, a white V on a blue square,
in a square 16 units wide. The PNGs fill the whole square, since a home
screen cuts the corners its own way and shows what is transparent as
black; the tab's icon has its corners rounded. The same shape gives the
same bytes: nothing of the time or the machine goes into them.
"""

import os
import struct
import sys
import zlib

BLUE = (0x22, 0x44, 0x66)
WHITE = (0xFF, 0xFF, 0xFF)
# The V: a line 2 units wide, with round ends and a round corner, through
# these points.
V = [(4.0, 4.5), (8.0, 11.5), (12.0, 4.5)]
HALF_WIDTH = 1.0
SIZES = (192, 512)


def svg():
    points = " ".join(f"{x:g} {y:g}" for x, y in V)
    return ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
            "<rect width=\"16\" height=\"16\" rx=\"3\" fill=\"#%02x%02x%02x\"/>" % BLUE +
            f"<polyline points=\"{points}\" fill=\"none\" stroke=\"#fff\" "
            f"stroke-width=\"{2 * HALF_WIDTH:g}\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"/></svg>\n")


def distance(px, py):
    """From the point to the nearest point of the V's middle line."""
    best = float("inf")
    for (ax, ay), (bx, by) in zip(V, V[1:]):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        ex, ey = px - (ax + t * dx), py - (ay + t * dy)
        best = min(best, (ex * ex + ey * ey) ** 0.5)
    return best


def png(size):
    """The square, size pixels wide, as a PNG: 8-bit RGB, each pixel as
    much of the V's white as the V covers of it."""
    unit = 16 / size
    rows = []
    for y in range(size):
        row = bytearray([0])  # no filter
        for x in range(size):
            # The part of the pixel inside the V's edge, from the distance
            # of its middle to that edge, in pixels.
            edge = (HALF_WIDTH - distance((x + 0.5) * unit, (y + 0.5) * unit)) / unit
            cover = max(0.0, min(1.0, edge + 0.5))
            row += bytes(round(b + (w - b) * cover) for b, w in zip(BLUE, WHITE))
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: icona.py FOLDER")
    folder = sys.argv[1]
    with open(os.path.join(folder, "icona.svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(svg())
    for size in SIZES:
        with open(os.path.join(folder, f"icona-{size}.png"), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
