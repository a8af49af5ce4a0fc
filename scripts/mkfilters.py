#!/usr/bin/env python3
"""Write a script-free SWF with bitmap filters for the engine benchmark.

Stage 1280x720, SWF 8, 60 frames at 30 fps. Ten flower shapes (quadratic curves, solid
fill) inside sprites; frame 1 places 50 instances with PlaceObject3 and a filter list of a
blur (4x4, two passes) and a glow (8x8, strength 2, two passes); later frames move every
instance, so each frame draws and filters all fifty again. Deterministic output.

  python3 scripts/mkfilters.py -o filters.swf [--instances 50] [--frames 60]
"""
import argparse
import math
import struct

TWIPS = 20


class Bits:
    def __init__(self):
        self.bits = []

    def ub(self, v, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((v >> i) & 1)

    def sb(self, v, n):
        self.ub(v & ((1 << n) - 1), n)

    def bytes(self):
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            chunk = self.bits[i:i + 8] + [0] * (8 - len(self.bits[i:i + 8]))
            out.append(int(''.join(map(str, chunk)), 2))
        return bytes(out)


def nbits(*vals):
    n = 1
    for v in vals:
        while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
            n += 1
    return n


def rect(x0, x1, y0, y1):
    b = Bits()
    n = nbits(x0, x1, y0, y1)
    b.ub(n, 5)
    for v in (x0, x1, y0, y1):
        b.sb(v, n)
    return b.bytes()


def matrix(tx, ty, scale=1.0):
    b = Bits()
    if scale != 1.0:
        s = int(scale * 65536)
        n = nbits(s, s)
        b.ub(1, 1)
        b.ub(n, 5)
        b.sb(s, n)
        b.sb(s, n)
    else:
        b.ub(0, 1)
    b.ub(0, 1)
    n = nbits(tx, ty)
    b.ub(n, 5)
    b.sb(tx, n)
    b.sb(ty, n)
    return b.bytes()


def tag(code, body):
    if len(body) < 63 and code not in (6, 21, 35, 20, 36):
        return struct.pack('<H', code << 6 | len(body)) + body
    return struct.pack('<HI', code << 6 | 63, len(body)) + body


def flower(cid, lobes, radius, color):
    """DefineShape3: one closed outline of curves around the origin, one solid fill."""
    r = radius * TWIPS
    body = struct.pack('<H', cid) + rect(-r - 40, r + 40, -r - 40, r + 40)
    body += bytes([1, 0x00]) + bytes(color)  # one solid RGBA fill
    body += bytes([0])  # no line styles
    b = Bits()
    b.ub(1, 4)  # fill bits
    b.ub(0, 4)  # line bits
    pts = []
    for i in range(lobes * 2 + 1):
        a = 2 * math.pi * i / (lobes * 2)
        rr = r if i % 2 == 0 else r * 0.6
        pts.append((int(rr * math.cos(a)), int(rr * math.sin(a))))
    # style change: move to the first point, fill1 = 1
    b.ub(0, 1)
    b.ub(0b00101, 5)
    x0, y0 = pts[0]
    n = nbits(x0, y0)
    b.ub(n, 5)
    b.sb(x0, n)
    b.sb(y0, n)
    b.ub(1, 1)
    x, y = pts[0]
    for i in range(1, len(pts)):
        # curve through an outward control point between consecutive points
        tx, ty = pts[i]
        a = 2 * math.pi * (i - 0.5) / (lobes * 2)
        cx, cy = int(r * 1.1 * math.cos(a)), int(r * 1.1 * math.sin(a))
        dcx, dcy, dax, day = cx - x, cy - y, tx - cx, ty - cy
        n = nbits(dcx, dcy, dax, day)
        b.ub(1, 1)  # edge
        b.ub(0, 1)  # curved
        b.ub(n - 2, 4)
        for v in (dcx, dcy, dax, day):
            b.sb(v, n)
        x, y = tx, ty
    b.ub(0, 6)  # end of shape
    body += b.bytes()
    return tag(32, body)


def sprite(cid, shape_id):
    inner = tag(26, bytes([0x06]) + struct.pack('<HH', 1, shape_id) + matrix(0, 0))
    inner += tag(1, b'') + tag(0, b'')
    return tag(39, struct.pack('<HH', cid, 1) + inner)


def filters():
    fixed = lambda v: struct.pack('<i', int(v * 65536))
    blur = bytes([1]) + fixed(4) + fixed(4) + bytes([2 << 3])
    glow = bytes([2]) + bytes([255, 200, 40, 255]) + fixed(8) + fixed(8) + struct.pack('<h', 512)
    glow += bytes([0x20 | 2])  # composite source, two passes
    return bytes([2]) + blur + glow


def place3(depth, cid, tx, ty, move):
    f1 = 0x04 | (0x01 if move else 0x02)
    f2 = 0x00 if move else 0x01
    body = bytes([f1, f2]) + struct.pack('<H', depth)
    if not move:
        body += struct.pack('<H', cid)
    body += matrix(tx, ty)
    if not move:
        body += filters()
    return tag(70, body)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('-o', '--output', default='filters.swf')
    ap.add_argument('--instances', type=int, default=50)
    ap.add_argument('--frames', type=int, default=60)
    a = ap.parse_args()
    w, h = 1280, 720
    out = tag(9, bytes([24, 32, 48]))
    colors = [(230, 60, 60, 255), (60, 200, 90, 255), (70, 110, 240, 255), (240, 200, 40, 255),
              (200, 80, 220, 255)]
    for s in range(10):
        out += flower(1 + s, 5 + s % 4, 30 + 4 * (s % 5), colors[s % len(colors)])
        out += sprite(20 + s, 1 + s)

    def pos(i, f):
        col, row = i % 10, i // 10
        t = 2 * math.pi * f / a.frames
        x = 64 + col * 128 + 20 * math.sin(t + i)
        y = 72 + row * 144 + 20 * math.cos(t + i * 0.7)
        return int(x * TWIPS), int(y * TWIPS)

    for i in range(a.instances):
        out += place3(1 + i, 20 + i % 10, *pos(i, 0), move=False)
    out += tag(1, b'')
    for f in range(1, a.frames):
        for i in range(a.instances):
            out += place3(1 + i, 0, *pos(i, f), move=True)
        out += tag(1, b'')
    out += tag(0, b'')
    header = rect(0, w * TWIPS, 0, h * TWIPS) + struct.pack('<HH', 30 << 8, a.frames)
    body = header + out
    data = b'FWS' + bytes([8]) + struct.pack('<I', 8 + len(body)) + body
    with open(a.output, 'wb') as fh:
        fh.write(data)


if __name__ == '__main__':
    main()
