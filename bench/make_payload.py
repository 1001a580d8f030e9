#!/usr/bin/env python3
"""Writes a deterministic payload shaped like an installed desktop product.

    make_payload.py DIR [--scale S] [--shape product|small] [--files N] [--seed N]

product (default): about 200 MB in about 7,000 files at scale 1 - Windows binaries
and plug-ins (partly compressible: code and tables between stretches of random
bytes), packed resources and images (incompressible), fonts, a help tree of HTML
pages, icons, translation catalogues and a few text files. The scale multiplies the
number of files and their sizes alike; 0.01 makes a payload of a few MB for CI.

small: N files of a few bytes each (100,000 by default) in 100 folders, which
measures the cost of each entry rather than the cost of each byte.

The same arguments always give the same bytes, names and dates.
"""
import argparse
import os
import random
import sys

WORDS = (
    "editor document element attribute style sheet table row column cell header footer "
    "paragraph link anchor image frame form input button select option text area list "
    "item heading section article navigation menu toolbar window dialog preview source "
    "view panel tag property value colour font size border margin padding width height "
    "page site project file folder template snippet macro search replace spelling check "
    "undo redo copy paste insert delete format align left right centre justify bold "
    "italic underline script validate publish upload server browser encoding character "
    "the a of to and in is for with on that this by from as be are it or can you your"
).split()

MARKUP = ["<p>", "</p>\n", "<b>", "</b>", "<i>", "</i>", "<li>", "</li>\n", "<code>", "</code>",
          '<a href="topic.html">', "</a>", "<br>\n", "<td>", "</td>"]


def paragraph_pool(rng, count):
    pool = []
    for _ in range(count):
        words = []
        for _ in range(rng.randint(20, 120)):
            words.append(rng.choice(WORDS))
            if rng.random() < 0.08:
                words.append(rng.choice(MARKUP))
        text = " ".join(words)
        pool.append(text[0].upper() + text[1:] + ".\n")
    return pool


def text_bytes(rng, pool, size, head=""):
    parts = [head]
    total = len(head)
    while total < size:
        p = rng.choice(pool)
        if rng.random() < 0.3:  # a number or a name of its own keeps pages apart
            p = p.replace("value", "value %d" % rng.randint(0, 99999), 1)
        parts.append(p)
        total += len(p)
    return "".join(parts).encode("latin-1")[:size]


def binary_bytes(rng, size, random_share):
    """Code-like bytes: stretches of random bytes between tables, strings and zeros."""
    out = bytearray()
    while len(out) < size:
        n = rng.randint(512, 16384)
        kind = rng.random()
        if kind < random_share:
            out += rng.randbytes(n)
        elif kind < random_share + 0.15:
            out += bytes(n)
        elif kind < random_share + 0.35:
            base = rng.randint(0, 1 << 30)
            step = rng.randint(1, 64)
            out += b"".join(((base + i * step) & 0xFFFFFFFF).to_bytes(4, "little") for i in range(n // 4))
        else:
            out += (" ".join(rng.choice(WORDS) for _ in range(n // 6)) + "\0").encode("latin-1")
    return bytes(out[:size])


class Writer:
    def __init__(self, root, rng):
        self.root = root
        self.rng = rng
        self.files = 0
        self.bytes = 0
        # Fixed dates, so that archives of the payload are the same from run to run.
        self.when = 1_600_000_000

    def write(self, rel, data):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        t = self.when + self.rng.randint(0, 10_000_000)
        os.utime(path, (t, t))
        self.files += 1
        self.bytes += len(data)


def product(w, rng, scale):
    pool = paragraph_pool(rng, 3000)

    def count(n):
        return max(1, round(n * scale))

    def size(lo, hi):
        return max(16, round(rng.randint(lo, hi) * scale)) if scale < 1 else rng.randint(lo, hi)

    for i in range(count(40)):
        ext = "exe" if i < 4 else "dll"
        w.write("bin/varnel%02d.%s" % (i, ext), binary_bytes(rng, size(200_000, 2_800_000), 0.5))
    for i in range(count(160)):
        w.write("plugins/plugin%03d/plugin%03d.dll" % (i // 8, i), binary_bytes(rng, size(40_000, 420_000), 0.5))
    for i in range(count(12)):
        w.write("resources/pack%02d.pak" % i, rng.randbytes(size(1_000_000, 4_000_000)))
    for i in range(count(30)):
        w.write("fonts/face%02d.ttf" % i, binary_bytes(rng, size(80_000, 800_000), 0.7))
    for i in range(count(4000)):
        head = "<html><head><title>Topic %d</title></head><body>\n" % i
        w.write("help/html/chapter%02d/topic%04d.html" % (i % 60, i), text_bytes(rng, pool, size(2_000, 16_000), head))
    for i in range(count(1900)):
        ico = b"\0\0\1\0\1\0" + rng.randbytes(16) + binary_bytes(rng, size(600, 5_000), 0.6)
        w.write("icons/%s/icon%04d.ico" % (("16", "32", "48", "256")[i % 4], i), ico)
    for lang in ["cs", "de", "en", "fr", "it", "pl", "ru", "sk"][: count(8)]:
        for i in range(count(70)):
            head = '# Varnel catalogue %s\nmsgid ""\nmsgstr ""\n' % lang
            w.write("locale/%s/LC_MESSAGES/part%02d.po" % (lang, i), text_bytes(rng, pool, size(3_000, 40_000), head))
    for i in range(count(200)):
        w.write("templates/template%03d.html" % i, text_bytes(rng, pool, size(1_000, 30_000), "<!DOCTYPE html>\n"))
    for name in ["readme.txt", "license.txt", "changes.txt", "uninstal.log"]:
        w.write(name, text_bytes(rng, pool, size(2_000, 60_000)))


def small(w, rng, files):
    for i in range(files):
        w.write("d%02d/f%06d.txt" % (i % 100, i), ("entry %d\n" % i).encode())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dir")
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--shape", choices=["product", "small"], default="product")
    ap.add_argument("--files", type=int, default=100_000)
    ap.add_argument("--seed", type=int, default=17)
    a = ap.parse_args()
    if os.path.exists(a.dir) and os.listdir(a.dir):
        sys.exit("make_payload: %s exists and is not empty" % a.dir)
    rng = random.Random(a.seed)
    w = Writer(a.dir, rng)
    if a.shape == "product":
        product(w, rng, a.scale)
    else:
        small(w, rng, a.files)
    print("%s: %d files, %.1f MB" % (a.dir, w.files, w.bytes / 1e6))


if __name__ == "__main__":
    main()
