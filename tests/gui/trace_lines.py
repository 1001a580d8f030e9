"""The wizard's trace out of Wine's debug output, as UTF-8 lines.

Wine prints each debug string as a C literal ("\\xed" for a byte outside ASCII);
the wizard sends its lines in pieces, which join up here and split again at their
line ends. A line not yet finished is left for the next reading.
"""
import re
import sys

ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", '"': b'"', "\\": b"\\"}
PIECE = re.compile(r'\\x([0-9a-fA-F]{2})|\\(.)|([^\\]+)')

text = bytearray()
with open(sys.argv[1], "rb") as debug:
    for line in debug.read().decode("ascii", "replace").splitlines():
        m = re.search(r':OutputDebugStringA "(.*)"$', line)
        if not m:
            continue
        for part in PIECE.finditer(m.group(1)):
            if part.group(1):
                text.append(int(part.group(1), 16))
            elif part.group(2) is not None:
                text += ESCAPES.get(part.group(2), part.group(2).encode())
            else:
                text += part.group(3).encode()
sys.stdout.write(bytes(text[: text.rfind(b"\n") + 1]).decode("cp1250", "replace"))
