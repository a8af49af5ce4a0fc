#!/usr/bin/env python3
"""Draws the Kovalt program icon (a white K with an orange spark on a blue tile) and
writes it as a .ico with 16, 32 and 48 pixel 32-bit images. Usage: mkicon.py out.ico"""
import math
import struct
import sys


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def sample(x, y):
    """Colour (r, g, b, a) at a point of the unit square, y downwards."""
    # Rounded tile.
    r = 0.18
    cx, cy = min(max(x, r), 1 - r), min(max(y, r), 1 - r)
    if math.hypot(x - cx, y - cy) > r or not (0.02 <= x <= 0.98 and 0.02 <= y <= 0.98):
        return (0, 0, 0, 0)
    top, bottom = (40, 110, 210), (10, 40, 120)
    col = tuple(top[i] + (bottom[i] - top[i]) * y for i in range(3))
    # The K: a stem and two arms.
    w = 0.085
    strokes = [(0.30, 0.20, 0.30, 0.80), (0.33, 0.52, 0.70, 0.20), (0.42, 0.45, 0.72, 0.80)]
    if any(seg_dist(x, y, *s) < w for s in strokes):
        return (255, 255, 255, 255)
    # A spark in the corner.
    if math.hypot(x - 0.78, y - 0.50) < 0.07:
        return (255, 153, 0, 255)
    return (int(col[0]), int(col[1]), int(col[2]), 255)


def image(size):
    ss = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    c = sample((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            n = ss * ss
            a = acc[3] / n
            rgb = [int(acc[i] / acc[3]) if acc[3] else 0 for i in range(3)]
            row.append((rgb[0], rgb[1], rgb[2], int(round(a))))
        rows.append(row)
    # BITMAPINFOHEADER with doubled height, bottom-up BGRA pixels, then the AND mask.
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((c[2], c[1], c[0], c[3])) for row in reversed(rows) for c in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for i, c in enumerate(row):
            if c[3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits)
    return header + pixels + mask


def main():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
