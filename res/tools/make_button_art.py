#!/usr/bin/env python3
"""Writes the SVG source of one button picture (or spinner frame) of the launcher.

The buttons come in families that share one face and differ by their symbol or text; each
family has up to three states. Drawing them here keeps the states of every button in step:

  normal   the face as it rests
  hover    a little lighter, symbol in cream (the program brightens hover pictures too)
  pressed  darker, with a shadow along the top, and the symbol moved 1 px right and down

Colours are those of the frame (deep brown-black) and of the program's own texts: gold
#cbae5b, light gold #dac29d and cream #fff3cd. Text is set in Noto Sans CJK SC.

usage: make_button_art.py NAME WIDTH HEIGHT OUT.svg [--scale S]

NAME is one of the names listed by `make_button_art.py --list`; a name it does not know is
refused. WIDTH and HEIGHT come from res/artwork.table, the one place a picture's size is
written: every drawing lays itself out in the size it is given. With --scale S (1 by default)
the drawing is made for a screen of S device pixels per pixel: the SVG is S times as large in
device pixels, laid out in the same WIDTH x HEIGHT units, so that it is rendered from its shapes
at S times the size rather than magnified from the 1x picture. Its places are whole or half
pixels (the centring of an odd width), which at 2x fall on device pixels' edges.
"""
import math
import sys

GOLD = "#cbae5b"
LIGHT_GOLD = "#dac29d"
CREAM = "#fff3cd"
DIM_GOLD = "#8a6d35"
FONT = "Noto Sans CJK SC"

# Face colours per state: top and bottom of the vertical gradient, border, symbol colour.
FACES = {
    "normal": ("#3c2f24", "#211913", DIM_GOLD, LIGHT_GOLD),
    "hover": ("#4d3d2e", "#2b2119", GOLD, CREAM),
    "pressed": ("#18120e", "#261d16", "#6e5629", GOLD),
}
# The close button warns with a red-brown face when the pointer is on it.
CLOSE_FACES = dict(FACES, hover=("#7a3020", "#4a1a10", GOLD, CREAM),
                   pressed=("#3a130b", "#56200f", "#6e5629", LIGHT_GOLD))


# Device pixels per pixel of the drawing being made (main() sets it from --scale).
SCALE = 1


def svg(width, height, body, crisp=False):
    rendering = ' shape-rendering="crispEdges"' if crisp else ""
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{width * SCALE}" '
            f'height="{height * SCALE}" viewBox="0 0 {width} {height}"{rendering}>\n'
            f'{body}</svg>\n')


def face(width, height, state, faces=FACES, radius=3):
    """A rounded face with a 1 px border; pressed faces get an inner shadow along the top."""
    top, bottom, border, _ = faces[state]
    parts = [
        f'<defs><linearGradient id="face" x1="0" y1="0" x2="0" y2="1">'
        f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
        f'</linearGradient></defs>\n',
        f'<rect x="0.5" y="0.5" width="{width - 1}" height="{height - 1}" rx="{radius}" '
        f'fill="url(#face)" stroke="{border}"/>\n',
    ]
    if state == "pressed":
        parts.append(f'<path d="M{radius + 1} 1.5 H{width - radius - 1}" stroke="#000" '
                     f'stroke-opacity="0.7" stroke-width="1.2"/>\n')
    else:
        # a faint highlight under the top border, so the face reads as raised
        parts.append(f'<path d="M{radius + 1} 1.5 H{width - radius - 1}" stroke="{CREAM}" '
                     f'stroke-opacity="0.14"/>\n')
    return "".join(parts)


def shifted(state, body):
    return f'<g transform="translate(1 1)">{body}</g>\n' if state == "pressed" else body


def centred(body, width, height, box_width, box_height):
    """body, drawn for a box_width x box_height box, in the middle of width x height."""
    dx, dy = (width - box_width) / 2, (height - box_height) / 2
    return f'<g transform="translate({dx:g} {dy:g})">{body}</g>\n' if dx or dy else body


# --- caption window buttons (28 x 26) ------------------------------------------------------
# The symbols are drawn for 28 x 26 and centred on a face of another size.

def caption_symbol(kind, colour):
    stroke = f'fill="none" stroke="{colour}" stroke-width="1.2"'
    if kind == "close":
        return (f'<path d="M9.5 8.5 L18.5 17.5 M18.5 8.5 L9.5 17.5" fill="none" '
                f'stroke="{colour}" stroke-width="1.7" stroke-linecap="round"/>\n')
    if kind == "maximize":
        return (f'<rect x="9.5" y="8.5" width="9" height="9" {stroke}/>\n'
                f'<rect x="9" y="8" width="10" height="2.2" fill="{colour}"/>\n')
    if kind == "restore":
        return (f'<path d="M11.5 8.5 V6.5 H19.5 V13.5 H17.5" {stroke}/>\n'
                f'<rect x="11" y="6" width="9" height="2" fill="{colour}"/>\n'
                f'<rect x="8.5" y="10.5" width="8" height="8" {stroke}/>\n'
                f'<rect x="8" y="10" width="9" height="2" fill="{colour}"/>\n')
    if kind == "minimize":
        return f'<rect x="9" y="15" width="10" height="2" fill="{colour}"/>\n'
    raise KeyError(kind)


def caption_button(kind, state, width, height):
    faces = CLOSE_FACES if kind == "close" else FACES
    colour = faces[state][3]
    symbol = centred(caption_symbol(kind, colour), width, height, 28, 26)
    return svg(width, height, face(width, height, state, faces) + shifted(state, symbol))


# --- caption text buttons (24 high) --------------------------------------------------------

def text_icon(kind, colour):
    """A 12 x 12 symbol drawn at the origin, shown left of the button's text."""
    line = f'fill="none" stroke="{colour}" stroke-width="1.3"'
    if kind == "fullscreen":  # four corners opening outwards
        return (f'<path d="M1 4.5 V1 H4.5 M7.5 1 H11 V4.5 M11 7.5 V11 H7.5 M4.5 11 H1 V7.5" '
                f'{line}/>\n')
    if kind == "bosskey":  # a key
        return (f'<circle cx="3.6" cy="6" r="2.6" {line}/>\n'
                f'<path d="M6.2 6 H11.5 M9.5 6 V8.8 M11 6 V8" {line}/>\n')
    if kind == "clearcache":  # a waste bin
        return (f'<path d="M0.8 2.6 H11.2 M4.3 2.4 V0.9 H7.7 V2.4" {line}/>\n'
                f'<path d="M2.2 3.6 L3 11.2 H9 L9.8 3.6" {line}/>\n'
                f'<path d="M5 5.2 V9.6 M7 5.2 V9.6" fill="none" stroke="{colour}"/>\n')
    if kind == "refresh":  # a circular arrow
        return (f'<path d="M10.4 4 A4.8 4.8 0 1 0 10.8 7.4" {line}/>\n'
                f'<path d="M11.4 0.6 V4.6 H7.4 Z" fill="{colour}"/>\n')
    if kind == "servers":  # a stack of three servers
        return (f'<rect x="0.65" y="0.65" width="10.7" height="3" rx="0.6" {line}/>\n'
                f'<rect x="0.65" y="4.65" width="10.7" height="3" rx="0.6" {line}/>\n'
                f'<rect x="0.65" y="8.65" width="10.7" height="3" rx="0.6" {line}/>\n'
                f'<path d="M8.2 2.2 H9.8 M8.2 6.2 H9.8 M8.2 10.2 H9.8" stroke="{colour}" '
                f'stroke-width="1.2"/>\n')
    raise KeyError(kind)


TEXT_BUTTONS = {
    "fullscreen": "全屏",
    "bosskey": "老板键",
    "clearcache": "清除缓存",
    "refresh": "刷新",
    "servers": "选服",
}
TEXT_SIZE = 13
ICON_GAP = 5


def text_button(kind, state, width, height):
    text = TEXT_BUTTONS[kind]
    colour = FACES[state][3]
    # Ideographs are as wide as the font size, so the icon and the text are centred as one.
    text_width = TEXT_SIZE * len(text)
    left = (width - (12 + ICON_GAP + text_width)) / 2
    top = (height - 12) / 2
    baseline = top + 10.6
    content = (f'<g transform="translate({left:.1f} {top:g})">{text_icon(kind, colour)}</g>\n'
               f'<text x="{left + 12 + ICON_GAP:.1f}" y="{baseline:g}" font-family="{FONT}" '
               f'font-size="{TEXT_SIZE}" fill="{colour}">{text}</text>\n')
    return svg(width, height, face(width, height, state) + shifted(state, content))


# --- message box buttons (78 x 25) and its close glyph -------------------------------------

MESSAGE_BUTTONS = {"ok": "确定", "cancel": "取消"}


def message_button(kind, state, width, height):
    """The hover picture also serves as the pressed one, so it is lit, not pushed in."""
    top, bottom, border, colour = {
        "normal": ("#4a3a2b", "#261d16", GOLD, LIGHT_GOLD),
        "hover": ("#65503a", "#342819", "#e6cf8a", CREAM),
    }[state]
    body = (f'<defs><linearGradient id="face" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient></defs>\n'
            f'<rect x="0.5" y="0.5" width="{width - 1}" height="{height - 1}" rx="3" '
            f'fill="url(#face)" stroke="{border}"/>\n'
            f'<rect x="2.5" y="2.5" width="{width - 5}" height="{height - 5}" rx="2" fill="none" '
            f'stroke="{CREAM}" stroke-opacity="0.12"/>\n'
            f'<text x="{width / 2:g}" y="{(height - 25) / 2 + 17.4:g}" text-anchor="middle" '
            f'font-family="{FONT}" font-size="13" letter-spacing="4" '
            f'fill="{colour}">{MESSAGE_BUTTONS[kind]}</text>\n')
    return svg(width, height, body)


def message_close(width, height):
    right, bottom = width - 1.5, height - 1
    return svg(width, height, f'<path d="M1.5 1 L{right:g} {bottom:g} M{right:g} 1 L1.5 {bottom:g}" '
                              f'stroke="{LIGHT_GOLD}" stroke-width="1.5" stroke-linecap="round"/>\n')


# --- login popup buttons -------------------------------------------------------------------
# They are painted over the popup's colour key, so every pixel is either fully transparent or
# fully opaque: a half-transparent edge would mix with the key colour into a visible fringe.

def popup_button(kind, state, w, h):
    top, bottom, border, colour = (CLOSE_FACES if kind == "close" else FACES)[state]
    # a rectangle with 2 px cut corners, traced along pixel edges
    outline = f"M3 0 H{w - 3} L{w} 3 V{h - 3} L{w - 3} {h} H3 L0 {h - 3} V3 Z"
    inner = f"M3 1 H{w - 3} L{w - 1} 3 V{h - 3} L{w - 3} {h - 1} H3 L1 {h - 3} V3 Z"
    body = (f'<defs><linearGradient id="face" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient></defs>\n'
            f'<path d="{outline}" fill="{border}" shape-rendering="crispEdges"/>\n'
            f'<path d="{inner}" fill="url(#face)" shape-rendering="crispEdges"/>\n')
    if state == "pressed":
        body += (f'<rect x="3" y="1" width="{w - 6}" height="1" fill="#000" fill-opacity="0.6" '
                 f'shape-rendering="crispEdges"/>\n')
    cx, cy = w / 2, h / 2
    if kind == "minimize":
        symbol = f'<rect x="{cx - 6}" y="{cy + 1}" width="12" height="2" fill="{colour}"/>\n'
    else:
        r = min(w, h) * 0.18
        symbol = (f'<path d="M{cx - r} {cy - r} L{cx + r} {cy + r} M{cx + r} {cy - r} '
                  f'L{cx - r} {cy + r}" stroke="{colour}" stroke-width="1.8" '
                  f'stroke-linecap="round"/>\n')
    return svg(w, h, body + shifted(state, symbol))


# --- wait overlay spinner (23 x 23) --------------------------------------------------------

def spinner(frame, width, height):
    """Eight gold dots with a bright head that moves a quarter turn per frame."""
    # drawn for 23 x 23 and scaled with the smaller side, so the frames stay round
    scale = min(width, height) / 23
    dots = []
    for i in range(8):
        behind = (2 * frame - i) % 8  # 0 for the head, 7 for the dot just ahead of it
        angle = math.radians(i * 45)
        x = width / 2 + 8 * scale * math.sin(angle)
        y = height / 2 - 8 * scale * math.cos(angle)
        radius = (2.4 - 0.16 * behind) * scale
        opacity = 1.0 - 0.11 * behind
        colour = CREAM if behind == 0 else GOLD
        dots.append(f'<circle cx="{x:.2f}" cy="{y:.2f}" r="{radius:.2f}" fill="{colour}" '
                    f'fill-opacity="{opacity:.2f}"/>\n')
    return svg(width, height, "".join(dots))


def drawings():
    """name -> function(width, height) writing the SVG"""
    table = {}
    for state in ("normal", "hover", "pressed"):
        for kind in ("close", "maximize", "restore", "minimize"):
            table[f"window-{kind}-{state}"] = (
                lambda w, h, k=kind, s=state: caption_button(k, s, w, h))
        for kind in TEXT_BUTTONS:
            table[f"{kind}-{state}"] = lambda w, h, k=kind, s=state: text_button(k, s, w, h)
        for kind in ("minimize", "close"):
            table[f"popup-{kind}-{state}"] = (
                lambda w, h, k=kind, s=state: popup_button(k, s, w, h))
    for state in ("normal", "hover"):
        for kind in MESSAGE_BUTTONS:
            table[f"message-{kind}-{state}"] = (
                lambda w, h, k=kind, s=state: message_button(k, s, w, h))
    table["message-close"] = message_close
    for frame in range(4):
        table[f"spinner-{frame}"] = lambda w, h, f=frame: spinner(f, w, h)
    return table


def main():
    global SCALE
    table = drawings()
    args = sys.argv[1:]
    if args == ["--list"]:
        print("\n".join(sorted(table)))
        return
    if len(args) == 6 and args[4] == "--scale":
        if not args[5].isdigit() or int(args[5]) < 1:
            raise SystemExit(f"make_button_art.py: the scale must be a whole number from 1, "
                             f"not {args[5]}")
        SCALE = int(args[5])
        args = args[:4]
    if len(args) != 4:
        raise SystemExit(__doc__)
    name, out = args[0], args[3]
    if name not in table:
        raise SystemExit(f"make_button_art.py: no picture named {name}")
    try:
        width, height = int(args[1]), int(args[2])
    except ValueError:
        raise SystemExit(f"make_button_art.py: the size must be two numbers, not "
                         f"{args[1]} x {args[2]}")
    if width < 1 or height < 1:
        raise SystemExit(f"make_button_art.py: {name} cannot be drawn at {width} x {height}")
    with open(out, "w", encoding="utf-8") as f:
        f.write(table[name](width, height))


if __name__ == "__main__":
    main()
