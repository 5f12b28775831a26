#!/usr/bin/env python3
"""Writes the demo's pictures as PNG files with nothing but the standard
library: a description banner and a tool picture per tool, one of them with
a translucent part to show alpha blending."""
import math
import struct
import sys
import zlib


def png(path, width, height, pixel, alpha=False):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y)[: 4 if alpha else 3])
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def banner(hue):
    def pixel(x, y):
        t = x / 700.0
        wave = 0.5 + 0.5 * math.sin(x / 23.0 + y / 11.0)
        r = int(40 + 150 * t * hue[0] + 40 * wave)
        g = int(60 + 120 * t * hue[1] + 30 * wave)
        b = int(120 + 100 * (1 - t) * hue[2])
        return (min(r, 255), min(g, 255), min(b, 255), 255)
    return pixel


def tool_picture(hue, translucent):
    def pixel(x, y):
        cx, cy = x - 240, y - 170
        d = math.hypot(cx, cy)
        if d < 120:
            shade = 1.0 - d / 160.0
            a = 140 if translucent and cx > 0 else 255
            return (int(250 * hue[0] * shade), int(250 * hue[1] * shade), int(250 * hue[2] * shade), a)
        if (x // 40 + y // 40) % 2 == 0:
            return (225, 228, 240, 255 if not translucent else 90)
        return (245, 246, 252, 255 if not translucent else 0)
    return pixel


def main():
    folder, *tools = sys.argv[1:]
    hues = [(1.0, 0.4, 0.2), (0.2, 0.8, 0.4), (0.3, 0.5, 1.0), (0.9, 0.8, 0.2)]
    for k, tool in enumerate(tools):
        hue = hues[k % len(hues)]
        png(f"{folder}/desc-{tool}.png", 700, 170, banner(hue), alpha=False)
        png(f"{folder}/{tool}.png", 480, 340, tool_picture(hue, k == 1), alpha=True)


if __name__ == "__main__":
    main()
