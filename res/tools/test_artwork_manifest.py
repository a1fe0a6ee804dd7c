#!/usr/bin/env python3
"""Self-test of artwork_manifest.py: what it makes of a table, and the tables it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)
HEADER = """# type id name file width height made
# buttons
PNG  10 kOkNormal   message-ok-normal  78 25 generated
PNG  11 kOkHover    message-ok-hover   78 25 generated
PNG  12 kCloseNormal message-close     10  9 generated
PNG  20 kDotFrame0  spinner-0          23 23 generated
PNG  21 kDotFrame1  spinner-1          23 23 generated

# pictures
BITMAP 30 kPage     page               40 30 svg-rgb
ICON   31 kIcon     icon               16 16 svg
"""


class ArtworkManifestTest(unittest.TestCase):
    def run_tool(self, table):
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, "artwork.table")
        with open(path, "w", encoding="utf-8") as f:
            f.write(table)
        out = {name: os.path.join(folder, name) for name in ("Artwork.h", "r.xml", "rules")}
        result = subprocess.run(
            [sys.executable, "-B", os.path.join(HERE, "artwork_manifest.py"), path,
             "--header-template", os.path.join(RES, "Artwork.h.in"), "--header", out["Artwork.h"],
             "--gresource-template", os.path.join(RES, "resources.gresource.xml.in"),
             "--gresource", out["r.xml"], "--rules", out["rules"]],
            capture_output=True, text=True)
        texts = {}
        for name, file in out.items():
            if os.path.exists(file):
                with open(file, encoding="utf-8") as f:
                    texts[name] = f.read()
        return result, texts

    def test_every_output_follows_the_table(self):
        result, out = self.run_tool(HEADER)
        self.assertEqual(result.returncode, 0, result.stderr)
        header = out["Artwork.h"]
        self.assertIn('inline constexpr Picture kPage{"BITMAP", 30, 40, 30};', header)
        # a missing hover falls back to normal, a missing pressed one to hover
        self.assertIn("inline constexpr ButtonFamily kOk{kOkNormal, kOkHover, kOkHover};", header)
        self.assertIn("ButtonFamily kClose{kCloseNormal, kCloseNormal, kCloseNormal};", header)
        self.assertIn("inline constexpr std::array kDotFrames{kDotFrame0, kDotFrame1};", header)
        self.assertNotIn("@", header)
        self.assertIn('<file alias="BITMAP/30">art/page.png</file>', out["r.xml"])
        self.assertIn('<file alias="ZIP/269">data.zip</file>', out["r.xml"])
        self.assertIn("<!-- pictures -->", out["r.xml"])
        self.assertEqual(
            [line for line in out["rules"].splitlines() if not line.startswith("#")],
            ["orvenna_generated_art(message-ok-normal 78 25)",
             "orvenna_generated_art(message-ok-hover 78 25)",
             "orvenna_generated_art(message-close 10 9)",
             "orvenna_generated_art(spinner-0 23 23)",
             "orvenna_generated_art(spinner-1 23 23)",
             "orvenna_drawn_art(page 40 30 RGB)",
             "orvenna_drawn_art(icon 16 16)"])

    def test_every_picture_is_also_made_at_each_further_scale(self):
        result, out = self.run_tool("scales 1 2\n" + HEADER)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("inline constexpr std::array kScales{1, 2};", out["Artwork.h"])
        # the row's size stays the 1x size: the scale is applied by the rules
        self.assertIn('inline constexpr Picture kPage{"BITMAP", 30, 40, 30};', out["Artwork.h"])
        self.assertIn('<file alias="BITMAP/30">art/page.png</file>', out["r.xml"])
        self.assertIn('<file alias="BITMAP@2/30">art/page@2.png</file>', out["r.xml"])
        rules = out["rules"].splitlines()
        for rule in ("orvenna_generated_art(message-close 10 9)",
                     "orvenna_generated_art(message-close 10 9 SCALE 2)",
                     "orvenna_drawn_art(page 40 30 RGB)",
                     "orvenna_drawn_art(page 40 30 RGB SCALE 2)",
                     "orvenna_drawn_art(icon 16 16 SCALE 2)"):
            self.assertIn(rule, rules)
        self.assertEqual(len([r for r in rules if not r.startswith("#")]), 14)
        # without a scales line there is the 1x picture only
        _, plain = self.run_tool(HEADER)
        self.assertIn("kScales{1};", plain["Artwork.h"])
        self.assertNotIn("@2", plain["r.xml"])

    def test_refuses_tables_that_would_drift_or_collide(self):
        cases = [
            ("same type and id twice", "PNG 10 kOther other 1 1 svg\n", "PNG 10"),
            ("same C++ name twice", "PNG 40 kPage other 1 1 svg\n", "kPage"),
            ("same file twice", "PNG 40 kOther page 1 1 svg\n", "page"),
            ("a drawing the generator lacks", "PNG 40 kOther no-such 1 1 generated\n", "no-such"),
            ("a zero size", "PNG 40 kOther other 0 1 svg\n", "positive"),
            ("a missing column", "PNG 40 kOther other 1 svg\n", "7 columns"),
            ("an unknown way of making", "PNG 40 kOther other 1 1 png\n", "making"),
            ("a family without normal", "PNG 40 kSaveHover save 1 1 svg\n", "kSaveNormal"),
            ("frames with a gap", "PNG 40 kDotFrame3 dot-3 1 1 svg\n", "numbered"),
            ("scales without 1x", "scales 2\n", "start with 1"),
            ("scales twice", "scales 1 2\nscales 1 2\n", "already given"),
            ("a scale that is not a number", "scales 1 1.5\n", "whole numbers"),
        ]
        for what, row, message in cases:
            with self.subTest(what):
                result, out = self.run_tool(HEADER + row)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertEqual(out, {}, "nothing is written from a refused table")


if __name__ == "__main__":
    unittest.main()
