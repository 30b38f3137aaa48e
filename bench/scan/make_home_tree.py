#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds a home-like folder tree for the scan benchmark, in one of two shapes.

    bench/scan/make_home_tree.py /tmp/quillmoor-bench-home          # wide
    bench/scan/make_home_tree.py --dev /tmp/quillmoor-bench-devhome  # real-shaped

Wide (about 440,000 entries): code projects with dependency folders and git objects, caches,
application data, settings and documents, spread over many folders near the top.

Real-shaped (--dev, about 180,000 entries), like a developer's own home: most files lie inside a
few large, deep folders (a compiler toolchain with its sources and documentation, a language
runtime with its libraries, a cache of small files sharded in nested folders plus one flat cache
folder, one project's node_modules forest), and only a few thousand in the usual places.

Both with the usual mix of small and empty files. Deterministic (fixed seed); the data is made on
the spot and never committed.
"""
import os
import random
import sys

rng = random.Random(42)
sizes = (0, 0, 120, 900, 3000, 9000)
entries = 0


def mkdir(path):
    global entries
    os.makedirs(path, exist_ok=True)
    entries += 1


def touch(path, size=None):
    global entries
    if size is None:
        size = rng.choice(sizes)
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


def tree(folder, depth, fanout, per, ext):
    """A folder with `per` files and `fanout` sub-folders, `depth` levels down."""
    mkdir(folder)
    files(folder, per, ext)
    if depth > 0:
        for i in range(fanout):
            tree(os.path.join(folder, f"m{i:02d}"), depth - 1, fanout, per, ext)


def toolchain(root):
    base = os.path.join(root, ".rustup", "toolchains", "stable-x86_64-unknown-linux-gnu")
    # Library sources: a few crates, each a deep module tree.
    src = os.path.join(base, "lib", "rustlib", "src", "rust", "library")
    for crate in ("core", "alloc", "std", "proc_macro", "test", "stdarch", "portable-simd", "backtrace"):
        tree(os.path.join(src, crate, "src"), 3, 4, 30, "rs")  # 85 folders, 2,550 files each
    # Documentation: wide folders of pages, one level per module.
    doc = os.path.join(base, "share", "doc", "rust", "html")
    for book in ("std", "core", "alloc"):
        for module in range(60):
            d = os.path.join(doc, book, f"mod{module:02d}")
            mkdir(d)
            files(d, 220, "html")
    lib = os.path.join(base, "lib", "rustlib", "x86_64-unknown-linux-gnu", "lib")
    mkdir(lib)
    for i in range(120):
        touch(os.path.join(lib, f"lib{i:03d}.rlib"), 200000)


def runtime(root):
    base = os.path.join(root, ".pyenv", "versions", "3.11.4", "lib", "python3.11")
    mkdir(base)
    for package in range(120):
        tree(os.path.join(base, f"stdpkg{package:03d}"), 1, 3, 25, "py")
    site = os.path.join(base, "site-packages")
    for package in range(40):
        tree(os.path.join(site, f"package{package:02d}"), 3, 3, 18, "py")
    tests = os.path.join(base, "test")
    mkdir(tests)
    files(tests, 900, "py")


def cache(root):
    global entries
    # Hash-sharded small files, five levels deep.
    http = os.path.join(root, ".cache", "pip", "http-v2")
    for a in range(16):
        for b in range(16):
            d = os.path.join(http, f"{a:x}", f"{b:x}", f"{a * 16 + b:02x}", "c", "d")
            os.makedirs(d, exist_ok=True)
            entries += 5
            files(d, 90, "body")
    flat = os.path.join(root, ".cache", "browser", "cache2", "entries")
    mkdir(flat)
    files(flat, 15000, "bin")


def node_forest(root):
    nm = os.path.join(root, "code", "webapp", "node_modules")
    mkdir(nm)
    touch(os.path.join(root, "code", "webapp", "package.json"), 900)
    for p in range(700):
        pkg = os.path.join(nm, f"pkg{p:04d}")
        mkdir(pkg)
        touch(os.path.join(pkg, "package.json"), 600)
        for sub in ("lib", "dist"):
            mkdir(os.path.join(pkg, sub))
            files(os.path.join(pkg, sub), 12, "js")
        if p % 5 == 0:
            inner = os.path.join(pkg, "node_modules")
            for q in range(6):
                dep = os.path.join(inner, f"dep{q}")
                mkdir(dep)
                touch(os.path.join(dep, "package.json"), 500)
                files(dep, 10, "js")


def dev_home(root):
    global rng, sizes
    rng = random.Random(7)
    sizes = (0, 60, 400, 1500, 3000, 9000, 30000)
    mkdir(root)
    toolchain(root)
    runtime(root)
    cache(root)
    node_forest(root)
    for top, count, ext in (("Documents", 1500, "pdf"), ("Pictures", 2000, "jpg"), ("Downloads", 300, "zip")):
        base = os.path.join(root, top)
        mkdir(base)
        files(base, count, ext)


def wide_home(root):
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


def main():
    if sys.argv[1:2] == ["--dev"]:
        dev_home(sys.argv[2])
    else:
        wide_home(sys.argv[1])
    print(f"{entries} entries under {sys.argv[-1]}")


if __name__ == "__main__":
    main()
