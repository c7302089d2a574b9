#!/usr/bin/env python3
"""Writes the licence list of the client: every shared library the binary and the plug-ins it
loads link (as ldd resolves them), plus libraries that are linked statically or used as headers
only, grouped by the Debian source package that ships them, with that package's copyright file
and the texts of the common licences it refers to."""

import argparse
import json
import os
import re
import subprocess
import sys

COMMON_LICENSES = "/usr/share/common-licenses"


def resolved_libraries(path):
    """The shared libraries ldd resolves for one binary or plug-in, as absolute paths."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    libraries = []
    for line in out.splitlines():
        line = line.strip()
        match = re.match(r"^(\S+) => (/\S+) \(", line)
        if match:
            libraries.append(match.group(2))
            continue
        # The dynamic loader appears by its own path only.
        match = re.match(r"^(/\S+) \(", line)
        if match:
            libraries.append(match.group(1))
    return libraries


class PackageIndex:
    """Which installed package ships which file, read once from dpkg's file lists (asking
    `dpkg -S` per file reads the whole database each time)."""

    def __init__(self, wanted):
        self.owner = {}
        wanted = set(wanted)
        info = "/var/lib/dpkg/info"
        for name in os.listdir(info):
            if not name.endswith(".list"):
                continue
            package = name[:-len(".list")].split(":", 1)[0]
            with open(os.path.join(info, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    path = line.rstrip("\n")
                    if path in wanted:
                        self.owner.setdefault(path, package)

    @staticmethod
    def spellings(path):
        """`path` as given, resolved, and in its merged-/usr variants."""
        candidates = [path, os.path.realpath(path)]
        for candidate in list(candidates):
            if candidate.startswith("/usr/lib/"):
                candidates.append(candidate[len("/usr"):])
            elif candidate.startswith("/lib/"):
                candidates.append("/usr" + candidate)
        return candidates

    def package_of(self, path):
        for candidate in self.spellings(path):
            if candidate in self.owner:
                return self.owner[candidate]
        return None


def package_fields(package):
    out = subprocess.run(
        ["dpkg-query", "-W", "-f=${source:Package}\t${Version}\t${Homepage}", package],
        capture_output=True, text=True, check=True).stdout
    source, version, homepage = out.split("\t")
    return source, version, homepage


def copyright_text(package):
    path = os.path.join("/usr/share/doc", package, "copyright")
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def referenced_common_licenses(text):
    names = set()
    for match in re.finditer(r"/usr/share/common-licenses/([A-Za-z0-9.+_-]+)", text):
        name = match.group(1).rstrip(".")
        if os.path.isfile(os.path.join(COMMON_LICENSES, name)):
            names.add(name)
    return sorted(names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--plugin", action="append", default=[],
                        help="a plug-in the client loads at run time")
    parser.add_argument("--static-file", action="append", default=[],
                        help="a static library or header the binary was built from")
    args = parser.parse_args()

    # library file name -> where it came from
    files = {}
    for path in [args.binary] + args.plugin:
        if path != args.binary and os.path.isfile(path):
            files.setdefault(path, "plugin")
        for library in resolved_libraries(path):
            files.setdefault(library, "shared")
    for path in args.static_file:
        files.setdefault(path, "static")

    index = PackageIndex(
        candidate for path in files for candidate in PackageIndex.spellings(path))
    entries = {}
    unknown = []
    for path, kind in sorted(files.items()):
        package = index.package_of(path)
        if package is None:
            unknown.append(path)
            continue
        source, version, homepage = package_fields(package)
        entry = entries.setdefault(source, {
            "name": source, "version": version, "homepage": homepage,
            "packages": [], "files": [], "text": "", "commonLicenses": []})
        if package not in entry["packages"]:
            entry["packages"].append(package)
            text = copyright_text(package)
            if text not in entry["text"]:
                entry["text"] += ("\n\n" if entry["text"] else "") + text
        entry["files"].append({"path": path, "name": os.path.basename(path), "kind": kind})

    licenses = {}
    for entry in entries.values():
        entry["commonLicenses"] = referenced_common_licenses(entry["text"])
        for name in entry["commonLicenses"]:
            if name not in licenses:
                with open(os.path.join(COMMON_LICENSES, name), encoding="utf-8",
                          errors="replace") as f:
                    licenses[name] = f.read()

    document = {
        "applicationName": "Senvo",
        "entries": sorted(entries.values(), key=lambda e: e["name"].lower()),
        "commonLicenseTexts": licenses,
        "unknownFiles": unknown,
    }
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1)
    os.replace(temporary, args.output)
    if unknown:
        print("collect_licenses: no package ships " + ", ".join(unknown), file=sys.stderr)


if __name__ == "__main__":
    main()
