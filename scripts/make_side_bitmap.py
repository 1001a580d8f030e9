#!/usr/bin/env python3
"""Draws the wizard's own artwork and writes it into resources/:

  side.bmp    118 x 259, 24-bit: the side picture of the wizard window
  change.bmp  16 x 16, 24-bit: the glyph of the button "Zmenit ..." (its
              bottom-left pixel is the transparent colour)
  setup.ico   32 x 32: the application icon

Plain Python, no imaging library: a tiny raster with a few shape primitives.
Run it again after changing the drawing; the output is deterministic.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources")


class Canvas:
    def __init__(self, width, height, color=(0, 0, 0)):
        self.width, self.height = width, height
        self.px = [[color for _ in range(width)] for _ in range(height)]

    def put(self, x, y, color, alpha=1.0):
        if 0 <= x < self.width and 0 <= y < self.height:
            if alpha >= 1.0:
                self.px[y][x] = color
            else:
                old = self.px[y][x]
                self.px[y][x] = tuple(round(o + (c - o) * alpha) for o, c in zip(old, color))

    def rect(self, x0, y0, x1, y1, color, alpha=1.0):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.put(x, y, color, alpha)

    def disc(self, cx, cy, r, color, alpha=1.0):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r - 0.5:
                    self.put(x, y, color, alpha)
                elif d <= r + 0.5:
                    self.put(x, y, color, alpha * (r + 0.5 - d))

    def line(self, x0, y0, x1, y1, width, color, alpha=1.0):
        """A thick line with soft edges."""
        minx, maxx = int(min(x0, x1) - width) - 1, int(max(x0, x1) + width) + 2
        miny, maxy = int(min(y0, y1) - width) - 1, int(max(y0, y1) + width) + 2
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1
        half = width / 2
        for y in range(miny, maxy):
            for x in range(minx, maxx):
                px, py = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                if d <= half - 0.5:
                    self.put(x, y, color, alpha)
                elif d <= half + 0.5:
                    self.put(x, y, color, alpha * (half + 0.5 - d))


FONT = {  # 5 x 7 capitals, one string per row
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    " ": ["00000"] * 7,
}


def text(canvas, x, y, s, scale, color, spacing=1):
    for ch in s:
        rows = FONT[ch]
        for ry, row in enumerate(rows):
            for rx, bit in enumerate(row):
                if bit == "1":
                    canvas.rect(x + rx * scale, y + ry * scale, x + (rx + 1) * scale, y + (ry + 1) * scale, color)
        x += (5 + spacing) * scale
    return x


def text_width(s, scale, spacing=1):
    return len(s) * (5 + spacing) * scale - spacing * scale


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def side_picture():
    w, h = 118, 259
    c = Canvas(w, h)
    top, bottom = (10, 26, 84), (18, 122, 140)
    for y in range(h):
        c.rect(0, y, w, y + 1, lerp(top, bottom, y / (h - 1)))
    # Soft light rays from the upper left.
    for i, alpha in enumerate((0.10, 0.07, 0.05)):
        c.line(-20, 30 + i * 40, w + 40, 150 + i * 70, 18 - i * 4, (255, 255, 255), alpha)
    # A sheet of a document with lines of "code".
    c.rect(22, 70, 96, 168, (235, 241, 250))
    c.rect(22, 70, 96, 76, (120, 170, 220))
    for i, (x0, x1) in enumerate([(28, 70), (34, 88), (34, 78), (40, 84), (40, 66), (34, 80), (28, 60), (28, 74)]):
        color = (90, 120, 170) if i % 3 else (200, 110, 60)
        c.rect(x0, 84 + i * 9, x1, 87 + i * 9, color)
    # Its folded corner.
    for d in range(12):
        c.rect(96 - 12 + d, 70, 96, 70 + d, lerp(top, bottom, 70 / h))
        c.put(96 - 12 + d, 70 + d, (150, 170, 200))
    # The brackets of markup, large, over the sheet.
    gold = (255, 200, 60)
    c.line(44, 182, 30, 196, 6, gold)
    c.line(30, 196, 44, 210, 6, gold)
    c.line(74, 182, 88, 196, 6, gold)
    c.line(88, 196, 74, 210, 6, gold)
    c.line(66, 178, 52, 214, 5, (255, 255, 255))
    # A round badge with the initial.
    c.disc(59, 36, 22, (255, 255, 255), 0.95)
    c.disc(59, 36, 19, (20, 60, 140))
    c.line(49, 26, 59, 48, 5, (255, 255, 255))
    c.line(59, 48, 69, 26, 5, (255, 255, 255))
    # The product's name along the bottom.
    name = "VARNEL"
    x = (w - text_width(name, 2)) // 2
    text(c, x + 1, 226 + 1, name, 2, (5, 20, 50))
    text(c, x, 226, name, 2, (255, 255, 255))
    sub = "HTML EDITOR"
    x = (w - text_width(sub, 1)) // 2
    text(c, x, 245, sub, 1, (200, 230, 255))
    return c


def change_glyph():
    key = (255, 0, 255)  # transparent: the bottom-left pixel
    c = Canvas(16, 16, key)
    dark, fill, light = (128, 96, 0), (255, 208, 64), (255, 236, 160)
    c.rect(1, 4, 6, 6, fill)
    c.rect(1, 5, 14, 14, fill)
    for x in range(1, 14):
        c.put(x, 13, dark)
    for y in range(4, 14):
        c.put(1, y, dark)
        c.put(13, y, dark)
    for x in range(1, 6):
        c.put(x, 4, dark)
    for x in range(6, 14):
        c.put(x, 5, dark)
    c.rect(2, 7, 13, 8, light)
    # A small green arrow: "go somewhere else".
    green = (0, 128, 0)
    for i in range(5):
        c.put(9 + i, 6 - i, green)
        c.put(10 + i, 6 - i, green)
    c.rect(11, 1, 15, 2, green)
    c.rect(14, 1, 15, 5, green)
    c.px[15][0] = key
    return c


def app_icon():
    c = Canvas(32, 32, (0, 0, 0))
    mask = [[1] * 32 for _ in range(32)]
    # The badge of the side picture, shrunk to the icon.
    for y in range(32):
        for x in range(32):
            d = math.hypot(x + 0.5 - 16, y + 0.5 - 16)
            if d <= 15.5:
                c.px[y][x] = (20, 60, 140) if d <= 13.5 else (255, 255, 255)
                mask[y][x] = 0
    c.line(10, 9, 16, 23, 3.5, (255, 255, 255))
    c.line(16, 23, 22, 9, 3.5, (255, 255, 255))
    return c, mask


def bmp_bytes(canvas, with_file_header=True, height_factor=1):
    row = canvas.width * 3
    pad = (4 - row % 4) % 4
    pixels = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        for r, g, b in canvas.px[y]:
            pixels += bytes((b, g, r))
        pixels += b"\0" * pad
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height * height_factor, 1, 24, 0,
                       len(pixels), 2835, 2835, 0, 0)
    if not with_file_header:
        return info, bytes(pixels)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    return header + info + bytes(pixels)


def ico_bytes(canvas, mask):
    info, xor = bmp_bytes(canvas, with_file_header=False, height_factor=2)
    stride = ((canvas.width + 31) // 32) * 4
    andmask = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        bits = bytearray(stride)
        for x in range(canvas.width):
            if mask[y][x]:
                bits[x // 8] |= 0x80 >> (x % 8)
        andmask += bits
    image = info + xor + bytes(andmask)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", canvas.width, canvas.height, 0, 0, 1, 24, len(image), 6 + 16)
    return header + entry + image


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "side.bmp"), "wb") as f:
        f.write(bmp_bytes(side_picture()))
    with open(os.path.join(OUT, "change.bmp"), "wb") as f:
        f.write(bmp_bytes(change_glyph()))
    icon, mask = app_icon()
    with open(os.path.join(OUT, "setup.ico"), "wb") as f:
        f.write(ico_bytes(icon, mask))


if __name__ == "__main__":
    main()
