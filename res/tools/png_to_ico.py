#!/usr/bin/env python3
"""Packs one RGBA PNG into an .ico file holding a single 32-bit image.

The image is stored as an icon bitmap: a BITMAPINFOHEADER with doubled height, the pixels
bottom-up in BGRA order, then the 1-bit AND mask (1 where the pixel is fully transparent),
each mask row padded to 4 bytes. A 16 x 16 image gives a file of 1150 bytes.

usage: png_to_ico.py input.png output.ico
"""
import struct
import sys

from pngfile import read_png_rgba


def make_ico(width, height, rows):
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = row[x * 4:x * 4 + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                       len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    width, height, rows = read_png_rgba(sys.argv[1])
    open(sys.argv[2], "wb").write(make_ico(width, height, rows))


if __name__ == "__main__":
    main()
