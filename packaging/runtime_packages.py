#!/usr/bin/env python3
"""Prints the Debian packages the client loads at run time but does not link, comma-separated,
for the package's Depends (dpkg-shlibdeps sees only what the binary links):

- the Qt QML modules its views import, found by qmlimportscanner from the QML sources and
  followed into the QML files of every Qt module found (a module's own QML may import others,
  as the file dialog imports the folder list model);
- the plug-ins and libraries loaded by name at run time, given with --file.

Each module's qmldir and each file is mapped to the installed package that ships it."""

import argparse
import json
import os
import subprocess
import sys


def scan_imports(scanner, root, import_paths):
    command = [scanner, "-rootPath", root]
    for path in import_paths:
        command += ["-importPath", path]
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def qt_module_dirs(scanner, roots, import_paths):
    """Folders of every Qt module reachable from the QML under `roots`."""
    qt_roots = tuple(os.path.join(p, "") for p in import_paths)
    found = set()
    pending = list(roots)
    scanned = set()
    while pending:
        root = pending.pop()
        if root in scanned:
            continue
        scanned.add(root)
        for entry in scan_imports(scanner, root, import_paths):
            path = entry.get("path", "")
            if entry.get("type") != "module" or not path.startswith(qt_roots):
                continue
            if path not in found:
                found.add(path)
                pending.append(path)
    return sorted(found)


def owning_package(path):
    out = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    # "package:arch: /path" or "package: /path"; a diversion line would name several.
    owners = out.stdout.splitlines()[0].rsplit(": ", 1)[0]
    return owners.split(",")[0].strip().split(":")[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scanner", required=True, help="qmlimportscanner")
    parser.add_argument("--qml-root", action="append", default=[], help="the project's QML")
    parser.add_argument("--import-path", action="append", default=[], help="Qt's QML folder")
    parser.add_argument("--file", action="append", default=[],
                        help="a plug-in or library the client loads by name")
    args = parser.parse_args()

    wanted = [os.path.join(d, "qmldir")
              for d in qt_module_dirs(args.scanner, args.qml_root, args.import_path)]
    wanted += args.file
    packages = set()
    missing = []
    for path in wanted:
        package = owning_package(path)
        if package is None:
            missing.append(path)
        else:
            packages.add(package)
    if missing:
        print("runtime_packages: no installed package ships " + ", ".join(missing),
              file=sys.stderr)
        return 1
    print(", ".join(sorted(packages)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
