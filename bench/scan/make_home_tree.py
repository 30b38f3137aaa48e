#!/usr/bin/env python3
"""Builds a home-like folder tree of about 440,000 entries for the scan benchmark.

    bench/scan/make_home_tree.py /tmp/quillmoor-bench-home

Code projects with dependency folders and git objects, caches, application data, settings and
documents, with the usual mix of small and empty files. Deterministic (fixed seed); the data is
made on the spot and never committed.
"""
import os
import random
import sys

rng = random.Random(42)
entries = 0


def mkdir(path):
    global entries
    os.makedirs(path, exist_ok=True)
    entries += 1


def touch(path, size=None):
    global entries
    if size is None:
        size = rng.choice((0, 0, 120, 900, 3000, 9000))
    with open(path, "wb") as f:
        if size:
            f.write(b"q" * size)
    entries += 1


def files(folder, count, ext):
    for i in range(count):
        touch(os.path.join(folder, f"f{i:05d}.{ext}"))


def project(root, name, packages):
    base = os.path.join(root, name)
    mkdir(base)
    touch(os.path.join(base, "package.json"), 800)
    mkdir(os.path.join(base, "src"))
    files(os.path.join(base, "src"), 60, "js")
    objects = os.path.join(base, ".git", "objects")
    mkdir(os.path.join(base, ".git"))
    for i in range(256):
        d = os.path.join(objects, f"{i:02x}")
        mkdir(d)
        files(d, 6, "obj")
    nm = os.path.join(base, "node_modules")
    mkdir(nm)
    for p in range(packages):
        pkg = os.path.join(nm, f"pkg{p:04d}")
        mkdir(pkg)
        touch(os.path.join(pkg, "package.json"), 600)
        for sub in ("lib", "dist"):
            mkdir(os.path.join(pkg, sub))
            files(os.path.join(pkg, sub), 14, "js")


def main():
    root = sys.argv[1]
    mkdir(root)
    code = os.path.join(root, "code")
    mkdir(code)
    for i in range(26):
        project(code, f"project{i:02d}", 330)
    for top, apps, per in ((".cache", 60, 700), (".local/share", 40, 600), (".config", 80, 60), (".var/app", 10, 900)):
        base = os.path.join(root, top)
        mkdir(base)
        for a in range(apps):
            app = os.path.join(base, f"org.example.App{a:03d}")
            mkdir(app)
            for s in range(4):
                sub = os.path.join(app, f"part{s}")
                mkdir(sub)
                files(sub, per // 4, "dat")
    for top, count, ext in (("Documents", 12000, "pdf"), ("Pictures", 15000, "jpg"), ("Music", 6000, "mp3"),
                            ("Downloads", 3000, "zip")):
        base = os.path.join(root, top)
        mkdir(base)
        for y in range(2015, 2025):
            d = os.path.join(base, str(y))
            mkdir(d)
            files(d, count // 10, ext)
    print(f"{entries} entries under {root}")


if __name__ == "__main__":
    main()
