#!/usr/bin/env python3
"""Reads res/artwork.table and writes what the build needs from it.

usage: artwork_manifest.py TABLE --header-template IN --header OUT
                                 --gresource-template IN --gresource OUT --rules OUT

  --header     the C++ header of named pictures (art::Picture, art::ButtonFamily)
  --gresource  the resource bundle's manifest, one <file> per picture
  --rules      CMake calls that render each picture at its size (orvenna_drawn_art and
               orvenna_generated_art, defined in res/CMakeLists.txt)

A line "scales 1 2 ..." names the scales every picture is rendered at (1 when there is none):
at scale S a picture is S times its row's size, stored as /res/<type>@S/<id> beside the 1x
/res/<type>/<id>, for windows drawn at S device pixels per pixel. A table that cannot be read,
names a picture twice or asks make_button_art.py for a picture it does not draw stops the build
with the row's line number. An output whose text did not
change is left alone, so nothing that includes the header is rebuilt for nothing.
"""
import argparse
import os
import re
import sys
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_button_art  # noqa: E402  (its drawings' names, for checking the table)

MADE = ("svg", "svg-rgb", "generated")
TYPES = ("PNG", "BITMAP", "ICON")
STATES = ("Normal", "Hover", "Pressed")
FAMILY_RE = re.compile(r"^(k[A-Za-z0-9]+?)(Normal|Hover|Pressed)$")
SEQUENCE_RE = re.compile(r"^(k[A-Za-z0-9]*[A-Za-z])([0-9]+)$")


class TableError(Exception):
    pass


@dataclass
class Row:
    line: int
    section: str  # the comment above the row's group, "" when none
    type: str
    id: int
    name: str
    file: str
    width: int
    height: int
    made: str


def read_table(path):
    """The rows, and the scales the pictures are rendered at (1 first)."""
    rows, section, pending, scales = [], "", "", None
    with open(path, encoding="utf-8") as f:
        for line, text in enumerate(f, 1):
            text = text.rstrip("\n")
            stripped = text.strip()
            if not stripped:
                pending = ""
                continue
            if stripped.startswith("#"):
                # a comment directly above a row names that row's group
                pending = stripped[1:].strip()
                continue
            words = stripped.split()
            if words[0] == "scales":
                scales = parse_scales(path, line, words[1:], scales)
                continue
            if pending:
                section, pending = pending, ""
            rows.append(parse_row(path, line, section, words))
    check_rows(path, rows)
    return rows, scales or [1]


def parse_scales(path, line, words, earlier):
    def fail(message):
        raise TableError(f"{path}:{line}: {message}")

    if earlier is not None:
        fail("the scales are already given")
    if not all(re.fullmatch(r"[1-9][0-9]*", word) for word in words):
        fail("scales must be whole numbers from 1, e.g. 'scales 1 2'")
    scales = [int(word) for word in words]
    if not scales or scales[0] != 1 or scales != sorted(set(scales)):
        fail("scales must start with 1 and rise, e.g. 'scales 1 2'")
    return scales


def parse_row(path, line, section, words):
    def fail(message):
        raise TableError(f"{path}:{line}: {message}")

    if len(words) != 7:
        fail(f"expected 7 columns (type id name file width height made), found {len(words)}")
    kind, number, name, file, width, height, made = words
    if kind not in TYPES:
        fail(f"unknown type {kind!r} (one of {', '.join(TYPES)})")
    if made not in MADE:
        fail(f"unknown way of making {made!r} (one of {', '.join(MADE)})")
    if not re.fullmatch(r"k[A-Z][A-Za-z0-9]*", name):
        fail(f"C++ name {name!r} must be kCapitalised")
    if not re.fullmatch(r"[a-z0-9][a-z0-9-]*", file):
        fail(f"file name {file!r} must be lower-case words joined by '-'")
    try:
        numbers = int(number), int(width), int(height)
    except ValueError:
        fail("id, width and height must be numbers")
    if min(numbers) < 1:
        fail("id, width and height must be positive")
    if made == "generated" and file not in make_button_art.drawings():
        fail(f"make_button_art.py draws no picture named {file}")
    return Row(line, section, kind, numbers[0], name, file, numbers[1], numbers[2], made)


def check_rows(path, rows):
    seen = {}
    for row in rows:
        for key in ((row.type, row.id), ("name", row.name), ("file", row.file)):
            if key in seen:
                raise TableError(f"{path}:{row.line}: {key[0]} {key[1]} is already on line "
                                 f"{seen[key]}")
            seen[key] = row.line


def families(rows):
    """stem -> {state: row}, in the order of the stems' first rows."""
    found = {}
    for row in rows:
        match = FAMILY_RE.match(row.name)
        if match:
            found.setdefault(match.group(1), {})[match.group(2)] = row
    return found


def sequences(rows):
    """stem -> rows by number; the numbers must run 0, 1, 2, ... without a gap."""
    found = {}
    for row in rows:
        match = SEQUENCE_RE.match(row.name)
        if match:
            found.setdefault(match.group(1), {})[int(match.group(2))] = row
    return {stem: [members[i] for i in sorted(members)] for stem, members in found.items()}


def rows_by_section(rows, comment, line):
    """One line a row, each section introduced by its comment and set off by a blank line."""
    lines, section = [], None
    for row in rows:
        if row.section != section:
            section = row.section
            if lines:
                lines.append("")
            if section:
                lines.append(comment(section))
        lines.append(line(row))
    return lines


def scaled(text, scale):
    """A resource type or file name at a scale: the 1x one as it is, else with "@<scale>"."""
    return text if scale == 1 else f"{text}@{scale}"


def header_text(template, rows, scales, path):
    lines = rows_by_section(
        rows, lambda section: f"// {section}",
        lambda row: f'inline constexpr Picture {row.name}{{"{row.type}", {row.id}, '
                    f"{row.width}, {row.height}}};")
    names = {row.name for row in rows}

    def define(line_no, name, text):
        if name in names:
            raise TableError(f"{path}:{line_no}: {name} names both a picture and a group")
        names.add(name)
        lines.append(text)

    lines += ["", "// button families"]
    for stem, states in families(rows).items():
        first = min(r.line for r in states.values())
        if "Normal" not in states:
            raise TableError(f"{path}:{first}: family {stem} has no {stem}Normal row")
        normal = states["Normal"].name
        hover = states.get("Hover", states["Normal"]).name
        pressed = states.get("Pressed", states.get("Hover", states["Normal"])).name
        define(first, stem, f"inline constexpr ButtonFamily {stem}{{{normal}, {hover}, {pressed}}};")

    lines += ["", "// frame sequences, in order"]
    for stem, members in sequences(rows).items():
        numbers = [int(SEQUENCE_RE.match(r.name).group(2)) for r in members]
        if numbers != list(range(len(members))):
            raise TableError(f"{path}:{members[0].line}: {stem} frames must be numbered 0, 1, ...")
        define(members[0].line, stem + "s", f"inline constexpr std::array {stem}s{{"
               + ", ".join(r.name for r in members) + "};")

    lines += ["", "// the scales every picture is stored at (see ScaledResourceType in ui/PictureScale.h)",
              "inline constexpr std::array kScales{" + ", ".join(map(str, scales)) + "};"]
    lines += ["", "// every picture of the bundle, in the table's order",
              "inline constexpr std::array kAllPictures{"]
    lines += [f"    {row.name}," for row in rows]
    lines += ["};", ""]
    return template.replace("@ARTWORK_PICTURES@\n", "\n".join(lines).lstrip("\n") + "\n")


def gresource_text(template, rows, scales):
    lines = rows_by_section(
        rows, lambda section: f"    <!-- {section} -->",
        lambda row: "\n".join(
            f'    <file alias="{scaled(row.type, scale)}/{row.id}">'
            f'art/{scaled(row.file, scale)}.png</file>' for scale in scales))
    return template.replace("@ARTWORK_FILES@\n", "\n".join(lines) + "\n")


def rules_text(rows, scales):
    lines = ["# Written by res/tools/artwork_manifest.py from res/artwork.table; do not edit."]
    for row in rows:
        for scale in scales:
            at = "" if scale == 1 else f" SCALE {scale}"
            if row.made == "generated":
                lines.append(f"orvenna_generated_art({row.file} {row.width} {row.height}{at})")
            else:
                rgb = " RGB" if row.made == "svg-rgb" else ""
                lines.append(f"orvenna_drawn_art({row.file} {row.width} {row.height}{rgb}{at})")
    return "\n".join(lines) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("table")
    for name in ("header-template", "header", "gresource-template", "gresource", "rules"):
        parser.add_argument(f"--{name}", required=True)
    args = parser.parse_args(argv)
    try:
        rows, scales = read_table(args.table)
        with open(args.header_template, encoding="utf-8") as f:
            header = header_text(f.read(), rows, scales, args.table)
        with open(args.gresource_template, encoding="utf-8") as f:
            gresource = gresource_text(f.read(), rows, scales)
    except TableError as error:
        raise SystemExit(f"artwork_manifest.py: {error}")
    write_if_changed(args.header, header)
    write_if_changed(args.gresource, gresource)
    write_if_changed(args.rules, rules_text(rows, scales))


if __name__ == "__main__":
    main(sys.argv[1:])
