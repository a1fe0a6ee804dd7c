#!/usr/bin/env python3
"""Stores an opaque RGBA PNG as an RGB PNG (colour type 2, no alpha channel).

For pictures the program reads as plain bitmaps, such as the login popup's colour-keyed
background. Fails if any pixel is not fully opaque: dropping the alpha of such a pixel would
silently change its colour, and a soft pixel next to the colour key is a fringe on screen.

usage: png_to_rgb.py input.png output.png
"""
import sys

from pngfile import read_png_rgba, write_png_rgb


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    width, height, rows = read_png_rgba(sys.argv[1])
    rgb_rows = []
    for y, row in enumerate(rows):
        alpha = row[3::4]
        if alpha.count(255) != width:
            x = next(i for i, a in enumerate(alpha) if a != 255)
            raise SystemExit(f"{sys.argv[1]}: pixel ({x},{y}) is not opaque (alpha {alpha[x]})")
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[0::4], row[1::4], row[2::4]
        rgb_rows.append(rgb)
    write_png_rgb(sys.argv[2], width, height, rgb_rows)


if __name__ == "__main__":
    main()
