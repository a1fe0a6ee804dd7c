"""Tests of tools/make-update-build: it runs on the program built in ORVENNA_BUILD_DIR (default:
build/ in the source tree), and what it writes is checked with readelf and minisign, the way
the self-update will see it."""

import json
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRIPT = os.path.join(ROOT, "tools", "make-update-build")
DEMO_KEY = os.path.join(HERE, "demo-key", "update-demo.key")
DEMO_PUBLIC_KEY = os.path.join(HERE, "demo-key", "update-demo.pub")
BUILD_DIR = os.path.abspath(os.environ.get("ORVENNA_BUILD_DIR") or os.path.join(ROOT, "build"))
PROGRAM = os.path.join(BUILD_DIR, "orvenna")
STAMP = os.path.join(BUILD_DIR, "tools", "stamp-version", "stamp-version")
TIMEOUT = 60


def package_note(path):
    """The JSON of a program's package note, as readelf shows it."""
    shown = subprocess.run(["readelf", "-n", "--wide", path], capture_output=True, text=True,
                           check=True, timeout=TIMEOUT).stdout
    for line in shown.splitlines():
        _, found, text = line.partition("Packaging Metadata:")
        if found:
            return json.loads(text)
    raise AssertionError(f"{path} has no package note:\n{shown}")


def verify(build, signature, public_key=DEMO_PUBLIC_KEY):
    return subprocess.run(["minisign", "-V", "-p", public_key, "-m", build, "-x", signature],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=TIMEOUT)


class MakeUpdateBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [path for path in (PROGRAM, STAMP) if not os.access(path, os.X_OK)]
        if missing:
            raise unittest.SkipTest(
                "the built programs are missing: " + ", ".join(missing) + "; build the "
                "targets orvenna and stamp-version, or set ORVENNA_BUILD_DIR to the build folder")
        for tool, package in (("minisign", "minisign"), ("readelf", "binutils")):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is missing (setup.sh installs {package})")
        cls.program_note = package_note(PROGRAM)

    def setUp(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = work.name

    def run_script(self, *args, env=None, cwd=None, stdin=subprocess.DEVNULL):
        return subprocess.run([SCRIPT, *args], stdin=stdin, capture_output=True, text=True,
                              env={**os.environ, **(env or {})}, cwd=cwd or self.work,
                              timeout=TIMEOUT)

    def make(self, *args, **kwargs):
        """Runs the script, expecting success; returns the path it printed."""
        result = self.run_script(*args, **kwargs)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.endswith("\n"), result.stdout)
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 1, result.stdout)
        return lines[0], result.stderr

    def build_folder(self, version):
        """A build folder whose program says version: a stamped copy of the real one, with
        the real stamp-version beside it."""
        folder = os.path.join(self.work, "build-" + version)
        os.makedirs(os.path.join(folder, "tools", "stamp-version"))
        subprocess.run([STAMP, PROGRAM, os.path.join(folder, "orvenna"), version], check=True,
                       timeout=TIMEOUT)
        os.chmod(os.path.join(folder, "orvenna"), 0o755)
        os.symlink(STAMP, os.path.join(folder, "tools", "stamp-version", "stamp-version"))
        return folder

    def assert_nothing_written(self, out):
        self.assertEqual(os.listdir(out) if os.path.isdir(out) else [], [])

    def test_writes_a_signed_build_and_prints_its_path(self):
        out = os.path.join(self.work, "out")
        build, stderr = self.make("--build-dir", BUILD_DIR, "--out", out, "1.0.1.0")

        self.assertEqual(build, os.path.join(out, "orvenna-1.0.1.0"))
        self.assertEqual(sorted(os.listdir(out)), ["orvenna-1.0.1.0", "orvenna-1.0.1.0.minisig"])
        self.assertEqual(stat.S_IMODE(os.stat(build).st_mode), 0o755)
        self.assertEqual(os.path.getsize(build), os.path.getsize(PROGRAM))
        self.assertEqual(package_note(build), {**self.program_note, "version": "1.0.1.0"})
        # The program it was made from keeps its own version.
        self.assertEqual(package_note(PROGRAM), self.program_note)

        checked = verify(build, build + ".minisig")
        self.assertEqual(checked.returncode, 0, checked.stderr)
        self.assertIn("Trusted comment: orvenna 1.0.1.0\n", checked.stdout)
        self.assertIn(f"make-update-build: signed orvenna 1.0.1.0 → {build}", stderr)

    def test_a_changed_build_or_signature_is_refused(self):
        out = os.path.join(self.work, "out")
        build, _ = self.make("--build-dir", BUILD_DIR, "--out", out, "1.0.1.0")
        with open(build, "rb") as f:
            data = f.read()
        with open(build + ".minisig", "rb") as f:
            signature = f.read()
        version_at = data.index(b'"version":"1.0.1.0"') + len(b'"version":"1.0.')
        comment_at = signature.index(b"trusted comment: orvenna") + len(b"trusted comment: ")
        cases = [
            ("first byte of the build", data, 0),
            ("middle of the build", data, len(data) // 2),
            ("last byte of the build", data, len(data) - 1),
            ("version in the note", data, version_at),
            ("trusted comment", signature, comment_at),
        ]
        for name, original, offset in cases:
            with self.subTest(name):
                changed = bytearray(original)
                changed[offset] ^= 0x01
                copy = os.path.join(self.work, "changed")
                copy_signature = os.path.join(self.work, "changed.minisig")
                with open(copy, "wb") as f:
                    f.write(changed if original is data else data)
                with open(copy_signature, "wb") as f:
                    f.write(changed if original is signature else signature)
                self.assertNotEqual(verify(copy, copy_signature).returncode, 0)
        # The copies are made right: unchanged, they verify.
        with open(copy, "wb") as f:
            f.write(data)
        with open(copy_signature, "wb") as f:
            f.write(signature)
        self.assertEqual(verify(copy, copy_signature).returncode, 0)

    def test_default_version_is_one_more_in_the_last_field(self):
        cases = [
            ("1.0.0.9", "1.0.0.10"),
            ("2.3.4.99", "2.3.4.100"),
            ("7.0.0.0", "7.0.0.1"),
            ("1.2.3.08", "1.2.3.9"),
        ]
        for current, expected in cases:
            with self.subTest(current=current):
                folder = self.build_folder(current)
                # No --out: the build goes to site-builds in the build folder.
                build, _ = self.make("--build-dir", folder)
                self.assertEqual(build,
                                 os.path.join(folder, "site-builds", f"orvenna-{expected}"))
                self.assertEqual(package_note(build)["version"], expected)
                self.assertEqual(verify(build, build + ".minisig").returncode, 0)

        with self.subTest("the real build"):
            major_minor_patch, last = self.program_note["version"].rsplit(".", 1)
            expected = f"{major_minor_patch}.{int(last) + 1}"
            build, _ = self.make("--build-dir", BUILD_DIR, "--out", self.work)
            self.assertEqual(build, os.path.join(self.work, f"orvenna-{expected}"))
            self.assertEqual(package_note(build)["version"], expected)

    def test_bad_version_text_is_refused(self):
        out = os.path.join(self.work, "out")
        for version in ("1.0.1", "1.0.1.0.0", "v1.0.1.0", "1.0.1.x", "1..1.0", "1.0.1.0 ",
                        " 1.0.1.0", "1.0.-1.0", "1,0,1,0", "1.0.1.0\n2.0.0.0", ""):
            with self.subTest(version=version):
                result = self.run_script("--build-dir", BUILD_DIR, "--out", out, version)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertIn(f"'{version}' is not of the form N.N.N.N", result.stderr)
                self.assert_nothing_written(out)

    def test_missing_pieces_are_named(self):
        out = os.path.join(self.work, "out")
        empty = os.path.join(self.work, "empty-build")
        os.mkdir(empty)
        program_only = os.path.join(self.work, "program-only")
        os.mkdir(program_only)
        os.symlink(PROGRAM, os.path.join(program_only, "orvenna"))
        cases = [
            ("no program", ["--build-dir", empty], {},
             f"no built program at {empty}/orvenna"),
            ("no stamp-version", ["--build-dir", program_only], {},
             f"no stamp-version at {program_only}/tools/stamp-version/stamp-version"),
            ("no minisign", ["--build-dir", BUILD_DIR], {"MINISIGN": "/nonexistent/minisign"},
             "/nonexistent/minisign is missing"),
            ("no key", ["--build-dir", BUILD_DIR, "--key", "absent.key"], {},
             f"no readable secret key at {self.work}/absent.key"),
        ]
        for name, args, env, message in cases:
            with self.subTest(name):
                result = self.run_script(*args, "--out", out, "1.0.1.0", env=env)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertIn("make-update-build: " + message, result.stderr)
                self.assert_nothing_written(out)

    def test_a_key_with_a_password_fails_at_once(self):
        key = os.path.join(self.work, "locked.key")
        made = subprocess.run(["minisign", "-G", "-p", os.path.join(self.work, "locked.pub"),
                               "-s", key], input="secret\nsecret\n", capture_output=True,
                              text=True, timeout=TIMEOUT)
        self.assertEqual(made.returncode, 0, made.stderr)
        out = os.path.join(self.work, "out")
        # Standard input stays open and silent, like a terminal nobody types into: minisign
        # must not be left waiting on it.
        reader, writer = os.pipe()
        self.addCleanup(os.close, writer)
        try:
            result = self.run_script("--build-dir", BUILD_DIR, "--out", out, "--key", key,
                                     "1.0.1.0", stdin=reader)
        finally:
            os.close(reader)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertIn("minisign could not sign", result.stderr)
        self.assert_nothing_written(out)

    def test_the_signature_is_checked_with_the_public_key_beside_the_secret_one(self):
        other = subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(self.work, "other.pub"),
                                "-s", os.path.join(self.work, "other.key")],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=TIMEOUT)
        self.assertEqual(other.returncode, 0, other.stderr)
        mismatched = os.path.join(self.work, "mismatched")
        lonely = os.path.join(self.work, "lonely")
        for folder in (mismatched, lonely):
            os.mkdir(folder)
            shutil.copy(DEMO_KEY, os.path.join(folder, "demo.key"))
        shutil.copy(os.path.join(self.work, "other.pub"), os.path.join(mismatched, "demo.pub"))

        out = os.path.join(self.work, "out")
        result = self.run_script("--build-dir", BUILD_DIR, "--out", out,
                                 "--key", os.path.join(mismatched, "demo.key"), "1.0.1.0")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertIn("the signature does not verify with " + os.path.join(mismatched, "demo.pub"),
                      result.stderr)
        self.assert_nothing_written(out)

        build, stderr = self.make("--build-dir", BUILD_DIR, "--out", out,
                                  "--key", os.path.join(lonely, "demo.key"), "1.0.1.0")
        self.assertIn("the signature is not checked", stderr)
        self.assertEqual(verify(build, build + ".minisig").returncode, 0)

    def test_relative_folders_are_the_callers_and_an_old_build_is_replaced(self):
        caller = os.path.join(self.work, "caller")
        os.makedirs(os.path.join(caller, "out"))
        stale = os.path.join(caller, "out", "orvenna-1.0.1.0")
        for path in (stale, stale + ".minisig"):
            with open(path, "wb") as f:
                f.write(b"an earlier try")
        build, _ = self.make("--build-dir", os.path.relpath(BUILD_DIR, caller), "--out", "out",
                             "--key", os.path.relpath(DEMO_KEY, caller), "1.0.1.0", cwd=caller)
        self.assertEqual(build, stale)
        self.assertEqual(sorted(os.listdir(os.path.join(caller, "out"))),
                         ["orvenna-1.0.1.0", "orvenna-1.0.1.0.minisig"])
        self.assertEqual(package_note(build)["version"], "1.0.1.0")
        self.assertEqual(verify(build, build + ".minisig").returncode, 0)


if __name__ == "__main__":
    unittest.main()
