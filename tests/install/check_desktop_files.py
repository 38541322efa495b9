#!/usr/bin/env python3
"""The desktop's files of both editions: the entries, the AppStream data and the
file types pass the desktop's own tools, and each entry names a file type for every
extension its edition opens that the shared MIME database knows.

    check_desktop_files.py SOURCE_DIR

Exits 77 (skipped) when a tool is missing, unless CI=true."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SKIP = 77
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


SYSTEM_TYPES = "/usr/share/mime/packages/freedesktop.org.xml"


def need_tools(*tools):
    missing = [tool for tool in tools if not shutil.which(tool)]
    if not os.path.isfile(SYSTEM_TYPES):
        missing.append(SYSTEM_TYPES)
    if missing:
        print("missing " + ", ".join(missing), file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else SKIP)


def run(args):
    result = subprocess.run(args, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def desktop_entry(path):
    entry = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            entry[key.strip()] = value.strip()
    return entry


def edition_extensions(source):
    """The extensions each edition opens: the image-file library's (all but the
    ordinary edition's own format in the astronomy edition) and the edition's own."""
    table = (source / "libs/tessaro/FormatTable.cpp").read_text()
    rows = re.findall(r'\{"(\w+)", TESSARO_FMT_(\w+)\}', table)
    own = (source / "app/CommandLineFiles.cpp").read_text()
    patterns = dict(re.findall(r'k(Astronomy|Ordinary)Patterns = QStringLiteral\("([^"]+)"\)', own))
    if not rows or len(patterns) != 2:
        fail("the tables of opened extensions were not found in the sources")
        return {}

    def own_extensions(edition):
        return [p.removeprefix("*.") for p in patterns[edition].split(";")]

    return {
        "norvane": [ext for ext, _ in rows] + own_extensions("Ordinary"),
        "calpenor": [ext for ext, fmt in rows if fmt != "TFT"] + own_extensions("Astronomy"),
    }


def mime_database(mime_xml, work):
    """The system's MIME types with ours, compiled by update-mime-database:
    (type of each glob, parents of each type, canonical name of each alias)."""
    mime = work / "mime"
    (mime / "packages").mkdir(parents=True)
    shutil.copy(SYSTEM_TYPES, mime / "packages")
    shutil.copy(mime_xml, mime / "packages/norvane.xml")
    env = dict(os.environ, XDG_DATA_HOME=str(work), XDG_DATA_DIRS=str(work))
    result = subprocess.run(["update-mime-database", str(mime)], capture_output=True, text=True, env=env)
    if result.returncode != 0 or result.stdout.strip() or result.stderr.strip():
        fail("update-mime-database: " + result.stdout + result.stderr)
    globs = {}
    for line in (mime / "globs2").read_text().splitlines():
        if not line.startswith("#"):
            _, mime_type, glob = line.split(":")[:3]
            globs.setdefault(glob.lower(), mime_type)
    parents = {}
    for line in (mime / "subclasses").read_text().splitlines():
        child, parent = line.split()
        parents.setdefault(child, []).append(parent)
    aliases = dict(line.split() for line in (mime / "aliases").read_text().splitlines())
    magic = (mime / "magic").read_bytes()
    return globs, parents, aliases, magic


def handles(listed, mime_type, parents):
    """Whether an entry listing `listed` opens `mime_type`: it or a type it derives from."""
    seen, todo = set(), [mime_type]
    while todo:
        current = todo.pop()
        if current in listed:
            return True
        if current not in seen:
            seen.add(current)
            todo.extend(parents.get(current, []))
    return False


def main():
    source = Path(sys.argv[1])
    desktop = source / "res/desktop"
    need_tools("desktop-file-validate", "appstreamcli", "update-mime-database")

    entries = sorted(desktop.glob("*.desktop"))
    if [e.name for e in entries] != ["calpenor.desktop", "norvane.desktop"]:
        fail("expected the entries of both editions, found %s" % [e.name for e in entries])
    for entry in entries:
        code, output = run(["desktop-file-validate", str(entry)])
        if code != 0 or re.search(r"\b(error|warning)\b", output):
            fail("desktop-file-validate %s: %s" % (entry.name, output))
    for metainfo in sorted(desktop.glob("*.metainfo.xml")):
        code, output = run(["appstreamcli", "validate", "--no-net", str(metainfo)])
        if code != 0 or re.search(r"^[EW]:", output, re.M):
            fail("appstreamcli validate %s: %s" % (metainfo.name, output))

    with tempfile.TemporaryDirectory() as work:
        globs, parents, aliases, magic = mime_database(desktop / "norvane-mime.xml", Path(work))
    for glob, mime_type in (("*.tft", "image/x-norvane-tft"), ("*.msm", "application/x-norvane-measurements"),
                            ("*.ser", "video/x-ser")):
        if globs.get(glob) != mime_type:
            fail("%s is %s, not %s" % (glob, globs.get(glob), mime_type))
    if b"video/x-ser" not in magic:
        fail("SER files are not known by their first bytes")

    for edition, extensions in edition_extensions(source).items():
        entry = desktop_entry(desktop / (edition + ".desktop"))
        listed = [t for t in entry.get("MimeType", "").split(";") if t]
        for mime_type in listed:
            if mime_type in aliases:
                fail("%s lists %s, an alias of %s" % (edition, mime_type, aliases[mime_type]))
        for extension in extensions:
            mime_type = globs.get("*." + extension.lower())
            # An extension the database names no type for has nothing to list.
            if mime_type and not handles(listed, mime_type, parents):
                fail("%s opens *.%s (%s) but its entry does not list it" % (edition, extension, mime_type))

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
