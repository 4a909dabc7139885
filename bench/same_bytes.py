#!/usr/bin/python3
"""Checks that two builds of zip_bench write the same archive bytes.

    bench/same_bytes.py OLD_ZIP_BENCH NEW_ZIP_BENCH [WORKDIR]

For a change to the writer that must not change what it writes: packs one
mixed tree (tiny, empty, text, random and multi-piece files, folder
entries, names CP866 can and cannot hold) with both builds under the same
options (levels 0, 1, 6 and 9, one thread and all, new archives, update,
replace and freshen of one old archive with changed, added and removed
files) and compares the archives byte for byte. Encrypted archives are left
out: their headers carry random bytes. Exits 0 when every pair is equal.
"""

import hashlib
import os
import random
import shutil
import subprocess
import sys

MTIME = 1262304000


def write(path, data, mtime=MTIME):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (mtime, mtime))


def make_tree(root):
    rng = random.Random(2027)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(300)]
    text = lambda n: b" ".join(rng.choice(words) for _ in range(n // 5 + 1))[:n]
    for i in range(600):
        write(os.path.join(root, f"d{i % 6}", f"e{i % 11}", f"f{i:04d}.txt"), text(rng.randint(0, 300)))
    for i in range(40):
        write(os.path.join(root, "mid", f"m{i:02d}.dat"),
              text(rng.randint(1000, 200000)) if i % 3 else rng.randbytes(rng.randint(1000, 90000)))
    write(os.path.join(root, "big", "text.log"), text(3 << 20))
    write(os.path.join(root, "big", "random.bin"), rng.randbytes((2 << 20) + 12345))
    write(os.path.join(root, "big", "zeros.img"), bytes(1 << 20))  # exactly one piece
    write(os.path.join(root, "names", "Отчёт за год.txt"), text(500))
    write(os.path.join(root, "names", "日本語.txt"), text(400))
    write(os.path.join(root, "names", "Ünïcode ✓.txt"), text(300))
    write(os.path.join(root, "names", "empty"), b"")
    os.makedirs(os.path.join(root, "names", "empty folder"), exist_ok=True)
    for dirpath, dirnames, _ in os.walk(root):
        for d in dirnames:
            os.utime(os.path.join(dirpath, d), (MTIME, MTIME))
    os.utime(root, (MTIME, MTIME))


def change_tree(root):
    """1 in 7 files rewritten later, a few removed, a few added."""
    rng = random.Random(7)
    files = sorted(os.path.join(d, n) for d, _, ns in os.walk(root) for n in ns)
    for i, p in enumerate(files):
        if i % 7 == 3:
            write(p, rng.randbytes(rng.randint(1, 5000)), MTIME + 86400)
        elif i % 29 == 5:
            os.remove(p)
    for i in range(30):
        write(os.path.join(root, "added", f"n{i}.txt"), rng.randbytes(rng.randint(0, 3000)), MTIME + 86400)


def run(bench, args):
    r = subprocess.run([bench] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit(f"failed ({r.returncode}): {bench} {' '.join(args)}\n{r.stderr.decode(errors='replace')}")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    old, new = (os.path.abspath(p) for p in sys.argv[1:3])
    work = os.path.abspath(sys.argv[3] if len(sys.argv) == 4 else
                           os.path.join(os.environ.get("TMPDIR", "/tmp"), "zembrel-same-bytes"))
    shutil.rmtree(work, ignore_errors=True)
    src = os.path.join(work, "src")
    make_tree(src)
    out = os.path.join(work, "out")
    os.makedirs(out)
    mask = src + "/*.*"
    cases = []
    for level in ("-0", "-1", "-6", "-9"):
        for threads in ("1", "0"):
            cases.append((f"new {level} -T {threads}", [level, "-r", "-D", "-T", threads], None))
    base = os.path.join(work, "base.zip")
    run(old, ["-6", "-r", "-D", base, mask])
    changed = os.path.join(work, "changed")
    shutil.copytree(src, changed, symlinks=True)
    change_tree(changed)
    for action in ("-u", "-R", "-F"):
        for threads in ("1", "0"):
            cases.append((f"update {action} -T {threads}", ["-6", "-r", "-D", action, "-T", threads], base))

    failures = 0
    for name, opts, start in cases:
        sums = []
        for tag, bench in (("old", old), ("new", new)):
            archive = os.path.join(out, f"{tag}.zip")
            if os.path.exists(archive):
                os.remove(archive)
            if start:
                shutil.copyfile(start, archive)
            run(bench, opts + [archive, (changed if start else src) + "/*.*"])
            sums.append(digest(archive))
        same = sums[0] == sums[1]
        failures += not same
        print(f"{'same' if same else 'DIFFERENT':9} {name}")
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
