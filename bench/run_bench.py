#!/usr/bin/python3
"""Times the ZIP writer against Info-ZIP zip, 7-Zip and zlib on one corpus.

    bench/run_bench.py [--runs N] [--scale F] [--zip-bench PATH] [WORKDIR]

Generates a corpus in WORKDIR/corpus (deterministic; kept for later runs
while its parameters stay the same): many small files in nested folders and
a few large ones that are text-like, random, zeros and a mix. Then, round by
round so that every tool sees the same state of the machine, it packs the
corpus with

  level 6: zip_bench -6, zip -r -6, 7z a -tzip -mx=5, and zlib's own raw
           deflate at level 6 (one stream per file, what any ZIP writer
           must at least do, without CRC and without writing);
  stored:  zip_bench -0, cp -r, zip -r -0;

and prints min and median times, throughput, sizes, and the ratios of
times and sizes to our writer. Every archive made is checked with unzip -t.
"""

import argparse
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import time
import zlib

CORPUS_VERSION = 1
MTIME = 1262304000  # 1 January 2010: archives of the corpus do not vary


def log(msg):
    print(msg, file=sys.stderr, flush=True)


# ---- Corpus ----------------------------------------------------------------

def make_vocabulary(rng, count=6000):
    syllables = ["ка", "ро", "ми", "на", "ле", "то", "ва", "де", "по", "сы",
                 "an", "er", "in", "on", "at", "es", "re", "ti", "or", "al",
                 "st", "ng", "ch", "th", "ou", "ed", "ly", "ab", "uk", "zo"]
    words = set()
    while len(words) < count:
        words.add("".join(rng.choice(syllables) for _ in range(rng.randint(1, 4))))
    return sorted(words)


def make_text_pool(rng, size):
    """Text with a Zipf-like word distribution, lines and some numbers: it
    deflates about as well as source code or documents."""
    vocab = make_vocabulary(rng)
    weights = [1.0 / (i + 1) for i in range(len(vocab))]
    out = bytearray()
    while len(out) < size:
        words = rng.choices(vocab, weights, k=20000)
        line = []
        for i, w in enumerate(words):
            line.append(w)
            if i % 11 == 10:
                line.append(str(rng.randint(0, 99999)))
            if i % 13 == 12:
                out += (" ".join(line) + ".\n").encode()
                line = []
    return bytes(out[:size])


class Corpus:
    def __init__(self, scale):
        self.scale = scale
        # The small files are what show per-entry costs: keep many of them.
        self.small_files = int(4000 * min(1.0, 2 * scale))
        self.large = [  # name, MB, kind
            ("large/text-a.log", 90 * scale, "text"),
            ("large/text-b.csv", 40 * scale, "text"),
            ("large/random.bin", 50 * scale, "random"),
            ("large/zeros.img", 50 * scale, "zeros"),
            ("large/mixed.dat", 40 * scale, "mixed"),
        ]

    def key(self):
        return hashlib.sha256(repr((CORPUS_VERSION, self.small_files, self.large)).encode()).hexdigest()

    def generate(self, root):
        marker = os.path.join(root, ".corpus-key")
        if os.path.exists(marker) and open(marker).read() == self.key():
            log(f"corpus: reusing {root}")
            return
        if os.path.exists(root):
            shutil.rmtree(root)
        os.makedirs(root)
        log(f"corpus: generating in {root} ...")
        rng = random.Random(20050315)
        pool = make_text_pool(rng, 8 << 20)

        def text_bytes(n):
            parts, left = [], n
            while left > 0:
                take = min(left, rng.randint(4 << 10, 256 << 10))
                start = rng.randrange(0, len(pool) - take)
                parts.append(pool[start:start + take])
                left -= take
            return b"".join(parts)

        # Small files: sizes spread from 100 bytes to 96 KB, mostly text, some
        # binary, in folders three levels deep.
        for i in range(self.small_files):
            d = os.path.join(root, "small", f"d{i % 7}", f"e{(i // 7) % 9}", f"f{(i // 63) % 5}")
            os.makedirs(d, exist_ok=True)
            size = int(100 * (960 ** rng.random()))
            data = rng.randbytes(size) if i % 10 == 0 else text_bytes(size)
            ext = ".bin" if i % 10 == 0 else rng.choice([".txt", ".cpp", ".xml", ".ini"])
            with open(os.path.join(d, f"file{i:05d}{ext}"), "wb") as f:
                f.write(data)

        chunk = 1 << 20
        for name, mb, kind in self.large:
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            left = int(mb * (1 << 20))
            with open(path, "wb") as f:
                n = 0
                while left > 0:
                    take = min(chunk, left)
                    k = kind if kind != "mixed" else ("text", "random", "zeros")[n % 3]
                    if k == "text":
                        f.write(text_bytes(take))
                    elif k == "random":
                        f.write(rng.randbytes(take))
                    else:
                        f.write(bytes(take))
                    left -= take
                    n += 1
        for dirpath, dirnames, filenames in os.walk(root):
            for n in filenames + dirnames:
                os.utime(os.path.join(dirpath, n), (MTIME, MTIME))
        with open(marker, "w") as f:
            f.write(self.key())


def corpus_files(root):
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for n in sorted(filenames):
            if not n.startswith(".corpus"):
                out.append(os.path.join(dirpath, n))
    return out


# ---- Runs ------------------------------------------------------------------

ZLIB_SCRIPT = r"""
import sys, zlib
total = 0
for path in sys.stdin.read().split("\0"):
    if not path:
        continue
    c = zlib.compressobj(6, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
    with open(path, "rb", buffering=0) as f:
        while True:
            block = f.read(65536)
            if not block:
                break
            total += len(c.compress(block))
    total += len(c.flush())
print(total)
"""


class Tool:
    def __init__(self, name, group, run, output=None, is_archive=True, is_ours=False):
        self.name, self.group, self.run = name, group, run
        self.output, self.is_archive, self.is_ours = output, is_archive, is_ours
        self.times, self.size = [], None


def run_checked(argv, cwd=None, stdin=None):
    r = subprocess.run(argv, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit(f"failed ({r.returncode}): {' '.join(argv)}\n{r.stderr.decode(errors='replace')}")
    return r.stdout


def find_zip_bench(repo, given):
    if given:
        return given
    build = os.path.join(repo, "build")
    exe = os.path.join(build, "bench", "zip_bench")
    if not os.path.exists(os.path.join(build, "build.ninja")):
        run_checked(["cmake", "-S", repo, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"])
    log("building zip_bench ...")
    run_checked(["cmake", "--build", build, "--target", "zip_bench"])
    return exe


def tree_size(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(p) for p in corpus_files(path))


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("workdir", nargs="?", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "zembrel-bench"))
    ap.add_argument("--runs", type=int, default=3, help="rounds of timing (default 3)")
    ap.add_argument("--scale", type=float, default=0.6, help="corpus size factor (default 0.6: about 200 MB)")
    ap.add_argument("--zip-bench", help="the zip_bench to time (default: built in REPO/build)")
    ap.add_argument("--only", help="comma-separated tool names to run (for profiling)")
    args = ap.parse_args()

    for prog in ("zip", "unzip", "7z", "cp"):
        if shutil.which(prog) is None:
            sys.exit(f"{prog} is missing (Debian: zip, unzip, p7zip-full, coreutils)")
    zip_bench = os.path.abspath(find_zip_bench(repo, args.zip_bench))
    work = os.path.abspath(args.workdir)
    corpus_root = os.path.join(work, "corpus")
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    Corpus(args.scale).generate(corpus_root)
    files = corpus_files(corpus_root)
    input_bytes = sum(os.path.getsize(p) for p in files)
    log(f"corpus: {len(files)} files, {input_bytes / 1e6:.1f} MB")

    top = sorted(e for e in os.listdir(corpus_root) if not e.startswith("."))
    file_list = "\0".join(files).encode()

    def ours(level, dest):
        return lambda: run_checked([zip_bench, "-r", f"-{level}", dest, corpus_root + "/*.*"])

    def infozip(level, dest):
        return lambda: run_checked(["zip", "-q", "-r", f"-{level}", dest] + top, cwd=corpus_root)

    o = lambda n: os.path.join(out, n)
    tools = [
        Tool("zip_bench -6", "level 6", ours(6, o("ours6.zip")), o("ours6.zip"), is_ours=True),
        Tool("zip -r -6", "level 6", infozip(6, o("infozip6.zip")), o("infozip6.zip")),
        Tool("7z -tzip -mx=5", "level 6",
             lambda: run_checked(["7z", "a", "-bd", "-bso0", "-tzip", "-mx=5", o("7z5.zip")] + top,
                                 cwd=corpus_root), o("7z5.zip")),
        Tool("zlib deflate -6", "level 6",
             lambda: run_checked([sys.executable, "-c", ZLIB_SCRIPT], stdin=file_list), is_archive=False),
        Tool("zip_bench -0", "stored", ours(0, o("ours0.zip")), o("ours0.zip"), is_ours=True),
        Tool("cp -r", "stored", lambda: run_checked(["cp", "-r", corpus_root, o("copy")]), o("copy"),
             is_archive=False),
        Tool("zip -r -0", "stored", infozip(0, o("infozip0.zip")), o("infozip0.zip")),
    ]
    if args.only:
        wanted = set(args.only.split(","))
        tools = [t for t in tools if t.name in wanted]

    # Warm the page cache so that the first tool does not pay for the disk.
    for p in files:
        with open(p, "rb") as f:
            while f.read(1 << 20):
                pass

    for r in range(args.runs):
        log(f"round {r + 1}/{args.runs}")
        for t in tools:
            if t.output:
                remove(t.output)
            t0 = time.perf_counter()
            result = t.run()
            t.times.append(time.perf_counter() - t0)
            if t.output:
                t.size = tree_size(t.output)
            elif result.strip().isdigit():
                t.size = int(result)
            log(f"  {t.name:18} {t.times[-1]:7.2f} s")

    for t in tools:
        if t.is_archive:
            r = subprocess.run(["unzip", "-tqq", t.output], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if r.returncode != 0:
                sys.exit(f"unzip -t rejects {t.output}:\n{r.stdout.decode(errors='replace')}")
    log("unzip -t: every archive tests clean")

    print(f"\nCorpus: {len(files)} files, {input_bytes / 1e6:.1f} MB; {args.runs} runs each; "
          f"{os.cpu_count()} CPUs\n")
    header = f"{'group':9} {'tool':18} {'min s':>8} {'median s':>9} {'MB/s':>7} {'size MB':>9} " \
             f"{'ours/this time':>15} {'ours/this size':>15}"
    print(header)
    print("-" * len(header))
    for group in ("level 6", "stored"):
        members = [t for t in tools if t.group == group]
        ref = next((t for t in members if t.is_ours), None)
        for t in members:
            tmin, tmed = min(t.times), statistics.median(t.times)
            tr = f"{min(ref.times) / tmin:.2f}" if ref and not t.is_ours else ""
            sr = f"{ref.size / t.size:.3f}" if ref and not t.is_ours and t.size else ""
            size = f"{t.size / 1e6:.1f}" if t.size is not None else ""
            print(f"{group:9} {t.name:18} {tmin:8.2f} {tmed:9.2f} {input_bytes / 1e6 / tmin:7.1f} "
                  f"{size:>9} {tr:>15} {sr:>15}")
    print("\nours/this time < 1: our writer is faster; zlib deflate -6 is raw deflate only "
          "(no CRC, no output file); 7z runs its own multi-threaded deflate encoder.")


if __name__ == "__main__":
    main()
