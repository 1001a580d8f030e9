#!/usr/bin/env python3
"""Draws the engine's "QUESTION" icon: a blue disc with a white question mark,
32 x 32 in the 16 standard colours, written as a one-image .ico (a 4-bit DIB
followed by its AND mask) to resources/question.ico, and the image alone, as the
resource script embeds it, to resources/question.dib.

    python3 scripts/make_question_icon.py
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
SIZE = 32

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, GRAY, BLUE, WHITE = 0, 4, 8, 12, 15

GLYPH = [
    "...######...",
    "..########..",
    ".####..####.",
    ".###....###.",
    ".###....###.",
    "........###.",
    ".......####.",
    "......####..",
    ".....####...",
    ".....###....",
    ".....###....",
    ".....###....",
    "............",
    ".....###....",
    ".....###....",
    ".....###....",
]


def draw():
    """Rows top to bottom of (colour index, opaque)."""
    pixels = [[(BLACK, False)] * SIZE for _ in range(SIZE)]
    centre, radius = 15.5, 15.0
    for y in range(SIZE):
        for x in range(SIZE):
            d2 = (x - centre) ** 2 + (y - centre) ** 2
            if d2 <= radius ** 2:
                edge = d2 > (radius - 1.6) ** 2
                # A darker crescent to the lower right gives the disc some depth.
                shaded = (x - centre + 2.5) ** 2 + (y - centre + 2.5) ** 2 > radius ** 2
                pixels[y][x] = (NAVY if edge or shaded else BLUE, True)
    top, left = 8, 10
    for gy, row in enumerate(GLYPH):
        for gx, cell in enumerate(row):
            if cell == "#":
                sx, sy = left + gx + 1, top + gy + 1
                if pixels[sy][sx][0] != WHITE:
                    pixels[sy][sx] = (BLACK, True)  # drop shadow
    for gy, row in enumerate(GLYPH):
        for gx, cell in enumerate(row):
            if cell == "#":
                pixels[top + gy][left + gx] = (WHITE, True)
    return pixels


def encode(pixels):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # DIBs are stored bottom-up
        for x in range(0, SIZE, 2):
            xor.append(pixels_index(row[x]) << 4 | pixels_index(row[x + 1]))
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (0 if row[x][1] else 1)  # 1 = transparent
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def pixels_index(pixel):
    colour, opaque = pixel
    return colour if opaque else BLACK  # transparent pixels are black in the XOR image


def main():
    icon = encode(draw())
    (ROOT / "resources" / "question.ico").write_bytes(icon)
    (ROOT / "resources" / "question.dib").write_bytes(icon[6 + 16:])


if __name__ == "__main__":
    main()
