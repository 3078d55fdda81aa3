#!/usr/bin/env python3
"""Writes the sample cross-promotion icons: small flat PNGs drawn pixel by pixel (no downloads)."""
import os
import struct
import zlib

SIZE = 64


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def icon(background, mark, shape):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            dx, dy = x - SIZE / 2 + 0.5, y - SIZE / 2 + 0.5
            corner = max(abs(dx), abs(dy)) > SIZE / 2 - 2  # a thin frame
            inside = shape(dx, dy)
            row.append((255, 255, 255, 255) if corner else (mark if inside else background))
        rows.append(row)
    return png(rows)


ICONS = {
    "tyre-town.png": ((34, 40, 49, 255), (240, 180, 40, 255), lambda dx, dy: 12 ** 2 < dx * dx + dy * dy < 22 ** 2),
    "cafe-racer.png": ((150, 30, 40, 255), (250, 240, 230, 255), lambda dx, dy: abs(dy) < 6 or abs(dx + dy / 2) < 5),
    "bus-depot.png": ((20, 90, 140, 255), (250, 220, 60, 255), lambda dx, dy: abs(dx) < 20 and -12 < dy < 10),
}

if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(here, exist_ok=True)
    for name, (bg, fg, shape) in ICONS.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(icon(bg, fg, shape))
