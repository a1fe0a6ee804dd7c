#!/usr/bin/env python3
"""Builds data.zip, the default files the program unpacks on its first start.

Each file is stored deflated at the archive's top level under its own name, with a fixed
time stamp (so that builds are reproducible) and no extra fields.

usage: make_data_zip.py output.zip file...
"""
import os
import sys
import zipfile

FIXED_TIME = (2026, 1, 1, 0, 0, 0)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    with zipfile.ZipFile(sys.argv[1], "w") as archive:
        for path in sys.argv[2:]:
            info = zipfile.ZipInfo(os.path.basename(path), FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            archive.writestr(info, open(path, "rb").read())


if __name__ == "__main__":
    main()
