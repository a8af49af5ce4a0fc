#!/usr/bin/env python3
"""Draws the player's program icon (a blue disc with a white play mark) at 16, 24, 32, 48
and 256 pixels and writes them as one .ico file with 32-bit BMP images and AND masks."""
import math
import struct
import sys

SIZES = (16, 24, 32, 48, 256)


def pixel(x, y, n):
    """Premultiplication-free RGBA of one pixel, with 4x4 supersampling for smooth edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(4):
        for sx in range(4):
            u = (x + (sx + 0.5) / 4) / n * 2 - 1
            v = (y + (sy + 0.5) / 4) / n * 2 - 1
            r = math.hypot(u, v)
            if r > 0.94:
                continue
            # Disc: lighter at the upper left, a bright rim.
            shade = 0.55 + 0.45 * (1 - math.hypot(u + 0.35, v + 0.35) / 1.6)
            col = (20 * shade, 90 * shade + 20, 230 * shade + 20)
            if r > 0.84:
                col = (120, 190, 255)
            # Play mark: a triangle pointing right.
            if -0.28 <= u <= 0.5 and abs(v) <= (0.5 - u) * 0.62 and u >= -0.28:
                col = (245, 250, 255)
            acc[0] += col[0]
            acc[1] += col[1]
            acc[2] += col[2]
            acc[3] += 255
    k = acc[3] / 255
    if k == 0:
        return (0, 0, 0, 0)
    return (int(acc[0] / k), int(acc[1] / k), int(acc[2] / k), int(acc[3] / 16))


def image(n):
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for y in range(n - 1, -1, -1):
        bits = bytearray(stride)
        for x in range(n):
            if pixel(x, y, n)[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + bytes(mask)


def main(out):
    images = [image(n) for n in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, img in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Nimbra.ico")
