#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the duplicate-finder benchmark tree (about 256 MiB, or 1 GiB with --large) under HOME:

    bench/dupes/make_dupes_tree.py [--large] HOME

The six user folders (Desktop, Documents, Downloads, Pictures, Videos, Music) receive:
  - 8 triples of identical 4 MiB files (the sets to find),
  - 4 pairs of 4 MiB files that differ only in their first or last byte,
  - 4 pairs of 4 MiB files with equal 64 KiB edges and a different middle,
  - 2 hard-linked pairs of 4 MiB files (one file, two names: not a set),
  - 2 hidden copies of triple files (a dot file and a file in a dot folder: never listed),
  - 6 pairs of identical files between 1,000,000 and 3,000,000 bytes, and 6 unique ones,
  - 2,000 small unique files (1 KiB to 32 KiB, below the size floor).
All 4 MiB files share one size, so the size group is large and the content rounds do the work.
With --large (about 1.1 GiB, 89 sets): 48 triples, 8 pairs of each near miss, 4 hard-linked pairs,
16 pairs of identical 6 MiB files, and 25 pairs and 25 unique files of 1 to 3 MB.
"""
import os
import random
import sys

MiB = 1 << 20
FOLDERS = ["Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"]


def main():
    large = "--large" in sys.argv[1:]
    home = [arg for arg in sys.argv[1:] if arg != "--large"][0]
    triples_count, misses, linked, big_pairs, pairs = (48, 8, 4, 16, 25) if large else (8, 4, 2, 0, 6)
    rng = random.Random(20261214)
    for folder in FOLDERS:
        os.makedirs(os.path.join(home, folder), exist_ok=True)
    counter = [0]

    def place(name):
        counter[0] += 1
        return os.path.join(home, FOLDERS[counter[0] % len(FOLDERS)], name)

    def write(path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def flip(data, at):
        return data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]

    triples = []
    for i in range(triples_count):
        data = rng.randbytes(4 * MiB)
        triples.append(data)
        for copy in range(3):
            write(place(f"triple-{i}-{copy}.bin"), data)
    for i in range(misses):
        data = rng.randbytes(4 * MiB)
        write(place(f"edge-{i}-a.bin"), data)
        write(place(f"edge-{i}-b.bin"), flip(data, 0 if i % 2 == 0 else len(data) - 1))
    for i in range(misses):
        data = rng.randbytes(4 * MiB)
        write(place(f"middle-{i}-a.bin"), data)
        write(place(f"middle-{i}-b.bin"), flip(data, 2 * MiB + i))
    for i in range(linked):
        first = write(place(f"linked-{i}.bin"), rng.randbytes(4 * MiB))
        os.link(first, place(f"linked-{i}-other-name.bin"))
    for i in range(2):
        hidden = f".hidden-{i}.bin" if i % 2 == 0 else f".secret-{i}/copy.bin"
        write(place(hidden), triples[i])
    for i in range(big_pairs):
        data = rng.randbytes(6 * MiB)
        write(place(f"big-{i}-a.bin"), data)
        write(place(f"big-{i}-b.bin"), data)
    for i in range(pairs):
        size = rng.randrange(1_000_000, 3_000_000)
        data = rng.randbytes(size)
        write(place(f"pair-{i}-a.dat"), data)
        write(place(f"pair-{i}-b.dat"), data)
        write(place(f"unique-{i}.dat"), rng.randbytes(size + 1 + i))
    for i in range(2000):
        write(place(f"small/{i // 100}/note-{i}.txt"), rng.randbytes(rng.randrange(1024, 32 * 1024)))


if __name__ == "__main__":
    main()
