#!/usr/bin/env python3
"""Self-test of make_button_art.py: every drawing takes the size it is given."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_button_art  # noqa: E402


def run_tool(*args):
    return subprocess.run([sys.executable, "-B", os.path.join(HERE, "make_button_art.py"), *args],
                          capture_output=True, text=True)


class MakeButtonArtTest(unittest.TestCase):
    def test_every_drawing_is_made_at_the_size_asked_for(self):
        folder = tempfile.mkdtemp()
        for name in make_button_art.drawings():
            for width, height in ((41, 33), (12, 50)):
                with self.subTest(name=name, size=(width, height)):
                    out = os.path.join(folder, f"{name}.svg")
                    result = run_tool(name, str(width), str(height), out)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    with open(out, encoding="utf-8") as f:
                        root = re.search(r"<svg [^>]*>", f.read()).group(0)
                    self.assertIn(f'width="{width}" height="{height}"', root)
                    self.assertIn(f'viewBox="0 0 {width} {height}"', root)

    def test_a_scaled_drawing_is_larger_in_device_pixels_only(self):
        folder = tempfile.mkdtemp()
        for name in ("bosskey-normal", "window-close-hover", "popup-close-pressed"):
            with self.subTest(name=name):
                out = os.path.join(folder, f"{name}.svg")
                result = run_tool(name, "97", "24", out, "--scale", "2")
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(out, encoding="utf-8") as f:
                    text = f.read()
                root = re.search(r"<svg [^>]*>", text).group(0)
                self.assertIn('width="194" height="48"', root)
                self.assertIn('viewBox="0 0 97 24"', root)
                # the same drawing as at 1x, only its device size differs
                plain = os.path.join(folder, f"{name}-1x.svg")
                self.assertEqual(run_tool(name, "97", "24", plain).returncode, 0)
                with open(plain, encoding="utf-8") as f:
                    self.assertEqual(f.read().replace('width="97" height="24"',
                                                      'width="194" height="48"'), text)

    def test_refuses_what_it_cannot_draw(self):
        out = os.path.join(tempfile.mkdtemp(), "x.svg")
        for args, message in (
            (("no-such-button", "10", "10", out), "no picture named no-such-button"),
            (("message-close", "0", "9", out), "cannot be drawn at 0 x 9"),
            (("message-close", "ten", "9", out), "two numbers"),
            (("message-close", "10", "9", out, "--scale", "0"), "whole number from 1"),
        ):
            with self.subTest(args=args):
                result = run_tool(*args)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
