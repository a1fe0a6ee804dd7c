"""Self-test of check_layers.py on small fixture trees, using the real layers.rules."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_layers.py")

# A tree that follows the rules; each case below adds or replaces files.
CLEAN_TREE = {
    "platform/FileSystem.h": "#pragma once\n#include <string>\n",
    "platform/FileSystem.cpp": '#include "platform/FileSystem.h"\n#include <glib.h>\n',
    "platform/desktop/WebView.h": ("#pragma once\n"
                                   '#include "platform/FileSystem.h"\n'
                                   "#include <webkit2/webkit2.h>\n#include <X11/Xlib.h>\n"),
    "app/Settings.h": ('#pragma once\n#include "platform/FileSystem.h"\n'
                       '#include "BuildConfig.h"  // generated at build time\n'),
    "ui/SkinWindow.h": ("#pragma once\n#include <gtk/gtk.h>\n#include <cairo.h>\n"
                        '#include "app/Settings.h"\n#include "platform/desktop/WebView.h"\n'),
    "main.cpp": '#include "ui/SkinWindow.h"\n#include "platform/desktop/WebView.h"\n',
    # Not scanned:
    "build/generated/Moc.cpp": "#include <X11/Xlib.h>\n",
    "tests/unit/SkinWindowTest.cpp": '#include "ui/SkinWindow.h"\n#include <X11/Xlib.h>\n',
}

# (name, files added to the clean tree, expected output line start or None for a pass)
CASES = [
    ("clean tree", {}, None),
    ("window includes X11", {"ui/ToolTip.cpp": '#include "ui/SkinWindow.h"\n#include <X11/Xlib.h>\n'},
     "ui/ToolTip.cpp:2: window file includes <X11/Xlib.h> (X11/*"),
    ("window includes WebKit", {"login/WebFormLogin.cpp": "#include <webkit2/webkit2.h>\n"},
     "login/WebFormLogin.cpp:1: window file includes <webkit2/webkit2.h> (webkit2/*"),
    ("decision includes GTK", {"app/Dialog.cpp": "#include <string>\n#include <gtk/gtk.h>\n"},
     "app/Dialog.cpp:2: decision file includes <gtk/gtk.h> (gtk/*"),
    ("decision includes window header", {"update/Check.cpp": '#include "ui/SkinWindow.h"\n'},
     'update/Check.cpp:1: decision file includes "ui/SkinWindow.h" (window layer'),
    ("game address is decision code", {"login/GameAddress.cpp": "#include <gtk/gtk.h>\n"},
     "login/GameAddress.cpp:1: decision file includes <gtk/gtk.h>"),
    ("uninstall confirmation is a window", {"setup/UninstallConfirmation.cpp": "#include <gtk/gtk.h>\n"},
     None),
    ("base includes desktop header", {"platform/Trash.cpp": '#include "platform/desktop/WebView.h"\n'},
     'platform/Trash.cpp:1: base file includes "platform/desktop/WebView.h" (desktop layer'),
    ("unclassified file", {"newfeature/Thing.cpp": "#include <string>\n"},
     "newfeature/Thing.cpp:1: unclassified file"),
    ("two-file loop", {"app/A.h": '#include "app/B.h"\n', "app/B.h": '#include "app/A.h"\n'},
     "include loop: app/A.h -> app/B.h -> app/A.h"),
    ("three-file loop", {"ui/C.h": '#include "ui/A.h"\n', "ui/A.h": '#include "ui/B.h"\n',
                         "ui/B.h": '#pragma once\n#include "ui/C.h"\n'},
     "include loop: ui/A.h -> ui/B.h -> ui/C.h -> ui/A.h"),
    ("commented-out includes", {
        "ui/Quiet.cpp": ("// #include <X11/Xlib.h>\n"
                         "/* old code\n#include <webkit2/webkit2.h>\n*/\n"
                         '#include "ui/SkinWindow.h"  // not <X11/Xlib.h>\n'
                         'const char* s = "/*";\n#include <gtk/gtk.h>\n'),
        "app/Quiet.h": '  //#include "ui/SkinWindow.h"\n/* #include <gtk/gtk.h> */\n'},
     None),
]


def run_checker(root, *extra):
    return subprocess.run([sys.executable, "-B", CHECKER, root, *extra],
                          capture_output=True, text=True, timeout=60)


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**CLEAN_TREE, **files})
                result = run_checker(root)
                lines = result.stdout.splitlines()
                if expected is None:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertEqual(len(lines), 1, result.stdout)
                    self.assertRegex(lines[0], r"^check-layers: \d+ files, no violations$")
                else:
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertEqual(len(lines), 2, result.stdout)  # the problem and a summary
                    self.assertTrue(lines[0].startswith(expected), result.stdout)

    def test_bad_rules_file(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"a.cpp": "", "layers.rules": "layer one may two\nfile * one\n"})
            result = run_checker(root, "--rules", os.path.join(root, "layers.rules"))
            self.assertEqual(result.returncode, 2)
            self.assertIn("unknown layer two", result.stderr)


if __name__ == "__main__":
    unittest.main()
