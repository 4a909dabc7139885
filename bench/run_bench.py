#!/usr/bin/python3
"""Times the ZIP writer against pigz, Info-ZIP zip, 7-Zip and cp on one corpus.

    bench/run_bench.py [--runs N] [--zip-bench PATH] [--baseline PATH] [--big-gib G] [WORKDIR]

Generates, once (kept in WORKDIR while its parameters stay the same):
  corpus/   8,000 small files of 1-64 KiB (text, every tenth binary) in nested
            folders and 160 MiB of large files (text, random, zeros, mixed);
  update/   20,000 files of 1-16 KiB, for the update case;
  tiny/     100,000 files of 1-200 bytes in 1,000 folders;
  empty/    200,000 empty files in 2,000 folders;
  tiny200/  200,000 files of 1-200 bytes, for the update of a large archive.

Then, round by round so that every tool sees the same state of the machine,
each command after a sync and under /usr/bin/time -v (wall time and peak
resident memory):

  level 6   zip_bench -6 on every processor; pigz -6 -p N on a tar of the
            same bytes (N = the processors); Info-ZIP zip -r -6; 7-Zip's ZIP
            deflate (-mx=5) on every processor;
  one core  taskset -c 0 zip_bench -6 against taskset -c 0 pigz -6 -p 1;
  stored    zip_bench -0 against cp -r of the same tree, and against cp -r
            followed by sync -f: the writer fsyncs its archive before it is
            done, cp leaves its copy to the page cache;
  update    zip_bench -u and 7z u on copies of one 20,000-file archive of
            ours in which 1 % of the files changed, against cp of the archive
            and against cp followed by sync of the copy;
  tiny      the 100,000 tiny files: zip_bench -6 on every processor and with
            one thread (-T 1), tar | pigz -6 -p N and -p 1 timed as a whole,
            Info-ZIP zip -r -6 -q, 7-Zip's ZIP deflate, bsdtar's ZIP;
  empty     zip_bench on the 200,000 empty files and its update of the
            result: peak memory;
  stored    also zip_bench -0 of the large files alone against cp -r then
            sync -f of them;
  update L  zip_bench -u and 7z u on copies of one archive of tiny200/ in
            which 1 % of the files changed, against cp then sync;
  memory    zip_bench -1 on a sparse file of G GiB (default 20): peak memory
            must not grow with the input;
  password  zip_bench -6, -0 and one core with AES-256 (-A -P) beside the
            same without a password, and -6 with the traditional cipher.

With --baseline, another build of zip_bench (the writer before a change)
runs the level 6, stored, update and small-file cases of ours in the same
rounds, and a table compares the two.

Prints medians and the ratios the writer's goals are stated in. Every archive
made is checked with unzip -t (an AES one with 7z t). Needs zip, unzip, 7z,
pigz, tar, taskset.
"""

import argparse
import hashlib
import os
import random
import re
import shutil
import statistics
import subprocess
import sys

CORPUS_VERSION = 2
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
    deflates about as well as documents and logs."""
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


class TextSource:
    def __init__(self, rng):
        self.rng = rng
        self.pool = make_text_pool(rng, 8 << 20)

    def bytes(self, n):
        parts, left = [], n
        while left > 0:
            take = min(left, self.rng.randint(4 << 10, 256 << 10))
            start = self.rng.randrange(0, len(self.pool) - take)
            parts.append(self.pool[start:start + take])
            left -= take
        return b"".join(parts)


def stamp_tree(root):
    for dirpath, dirnames, filenames in os.walk(root):
        for n in filenames + dirnames:
            os.utime(os.path.join(dirpath, n), (MTIME, MTIME))


def write_small_files(root, rng, text, count, max_kib):
    for i in range(count):
        d = os.path.join(root, f"d{i % 7}", f"e{(i // 7) % 9}", f"f{(i // 63) % 5}")
        os.makedirs(d, exist_ok=True)
        size = int(1024 * (max_kib ** rng.random()))
        data = rng.randbytes(size) if i % 10 == 0 else text.bytes(size)
        ext = ".bin" if i % 10 == 0 else rng.choice([".txt", ".cpp", ".xml", ".ini"])
        with open(os.path.join(d, f"file{i:05d}{ext}"), "wb") as f:
            f.write(data)


def generate(root, key, make):
    marker = os.path.join(root, ".corpus-key")
    if os.path.exists(marker) and open(marker).read() == key:
        log(f"corpus: reusing {root}")
        return
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    log(f"corpus: generating {root} ...")
    make(root)
    stamp_tree(root)
    with open(marker, "w") as f:
        f.write(key)


LARGE = [("large/text.log", 60, "text"), ("large/random.bin", 30, "random"),
         ("large/zeros.img", 30, "zeros"), ("large/mixed.dat", 40, "mixed")]  # MiB


def make_corpus(root):
    rng = random.Random(20050315)
    text = TextSource(rng)
    write_small_files(os.path.join(root, "small"), rng, text, 8000, 64)
    for name, mib, kind in LARGE:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            for n in range(mib):
                k = kind if kind != "mixed" else ("text", "random", "zeros")[n % 3]
                chunk = text.bytes(1 << 20) if k == "text" else rng.randbytes(1 << 20) if k == "random" \
                    else bytes(1 << 20)
                f.write(chunk)


def make_update_tree(root):
    rng = random.Random(20060101)
    write_small_files(root, rng, TextSource(rng), 20000, 16)


def write_tiny_files(root, count, max_bytes, seed):
    """count files of 1..max_bytes bytes of words (0 bytes: empty), 100 a folder."""
    rng = random.Random(seed)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 8)))
             for _ in range(500)]
    for i in range(count):
        d = os.path.join(root, f"d{i % 10}", f"e{(i // 10) % (count // 1000)}")
        if i < count // 100:
            os.makedirs(d, exist_ok=True)
        size = rng.randint(1, max_bytes) if max_bytes else 0
        data = " ".join(rng.choice(words) for _ in range(size // 4 + 1)).encode()[:size]
        with open(os.path.join(d, f"f{i:06d}.txt"), "wb") as f:
            f.write(data)


def tree_files(root):
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        out += [os.path.join(dirpath, n) for n in sorted(filenames) if not n.startswith(".corpus")]
    return out


# ---- Runs ------------------------------------------------------------------

def run_checked(argv, cwd=None, stdout=subprocess.DEVNULL):
    r = subprocess.run(argv, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit(f"failed ({r.returncode}): {' '.join(argv)}\n{r.stderr.decode(errors='replace')}")
    return r


def timed(argv, cwd=None, out_file=None):
    """Runs argv under /usr/bin/time -v; returns (wall seconds, peak KiB)."""
    stdout = open(out_file, "wb") if out_file else subprocess.DEVNULL
    try:
        r = subprocess.run(["/usr/bin/time", "-v"] + argv, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)
    finally:
        if out_file:
            stdout.close()
    err = r.stderr.decode(errors="replace")
    if r.returncode != 0:
        sys.exit(f"failed ({r.returncode}): {' '.join(argv)}\n{err}")
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", err)
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    seconds = int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
    return seconds, int(rss.group(1))


class Tool:
    def __init__(self, name, argv, output=None, cwd=None, stdout_to=None, prepare=None, archive=True,
                 check=None):
        self.name, self.argv, self.output, self.cwd = name, argv, output, cwd
        self.stdout_to, self.prepare, self.archive = stdout_to, prepare, archive
        self.check = check or ["unzip", "-tqq"]  # the reader that tests the archive
        self.times, self.rss, self.size = [], [], None

    def run(self):
        if self.prepare:
            self.prepare()
        elif self.output:
            remove(self.output)
        # What the previous command left for the disk to write is written
        # now, so that no command pays for another's.
        os.sync()
        t, rss = timed(self.argv, cwd=self.cwd, out_file=self.stdout_to)
        self.times.append(t)
        self.rss.append(rss)
        target = self.stdout_to or self.output
        if target:
            self.size = tree_size(target)

    @property
    def median(self):
        return statistics.median(self.times)


def tree_size(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(p) for p in tree_files(path))


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


def find_zip_bench(repo, given):
    if given:
        return given
    build = os.path.join(repo, "build")
    if not os.path.exists(os.path.join(build, "build.ninja")):
        run_checked(["cmake", "-S", repo, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"])
    log("building zip_bench ...")
    run_checked(["cmake", "--build", build, "--target", "zip_bench"])
    return os.path.join(build, "bench", "zip_bench")


def usable_cpus():
    return len(os.sched_getaffinity(0))


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("workdir", nargs="?", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "zembrel-bench"))
    ap.add_argument("--runs", type=int, default=3, help="rounds of timing (default 3)")
    ap.add_argument("--zip-bench", help="the zip_bench to time (default: built in REPO/build)")
    ap.add_argument("--baseline", help="another zip_bench to time beside it, case by case")
    ap.add_argument("--big-gib", type=int, default=20, help="size of the sparse file of the memory case (0: skip)")
    args = ap.parse_args()

    for prog in ("zip", "unzip", "7z", "pigz", "tar", "taskset", "cp", "/usr/bin/time"):
        if shutil.which(prog) is None:
            sys.exit(f"{prog} is missing (Debian: zip unzip p7zip-full pigz tar util-linux coreutils time)")
    zip_bench = os.path.abspath(find_zip_bench(repo, args.zip_bench))
    work = os.path.abspath(args.workdir)
    corpus = os.path.join(work, "corpus")
    upd = os.path.join(work, "update")
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    generate(corpus, hashlib.sha256(repr((CORPUS_VERSION, LARGE)).encode()).hexdigest(), make_corpus)
    generate(upd, hashlib.sha256(repr((CORPUS_VERSION, "update")).encode()).hexdigest(), make_update_tree)
    tiny = os.path.join(work, "tiny")
    empty = os.path.join(work, "empty")
    tiny200 = os.path.join(work, "tiny200")
    generate(tiny, "tiny 100000 200", lambda r: write_tiny_files(r, 100000, 200, 25))
    generate(empty, "empty 200000", lambda r: write_tiny_files(r, 200000, 0, 26))
    generate(tiny200, "tiny 200000 200", lambda r: write_tiny_files(r, 200000, 200, 27))
    files = tree_files(corpus)
    input_bytes = sum(os.path.getsize(p) for p in files)
    cpus = usable_cpus()
    top = sorted(e for e in os.listdir(corpus) if not e.startswith("."))
    log(f"corpus: {len(files)} files, {input_bytes / 2**20:.1f} MiB; {cpus} processors")

    tar = os.path.join(work, "corpus.tar")
    if not os.path.exists(tar):
        run_checked(["tar", "-cf", tar] + top, cwd=corpus)
    o = lambda n: os.path.join(out, n)
    ours = lambda level, dest, *opts: [zip_bench, "-r", f"-{level}", *opts, dest, corpus + "/*.*"]
    pw = "bench pass"
    aes = ("-A", "-P", pw)
    aes_check = ["7z", "t", "-bso0", f"-p{pw}"]
    ours_t = lambda src, dest, extra=(): [zip_bench, "-r", "-6", *extra, dest, src + "/*.*"]
    pin = ["taskset", "-c", str(min(os.sched_getaffinity(0)))]

    # The update case: a 20,000-file archive of ours, then 1 % of the files
    # changed (new bytes, newer time); every round updates a fresh copy.
    base = o("update-base.zip")
    upd_files = tree_files(upd)
    changed = upd_files[::100]
    if not os.path.exists(base):
        log("update: packing the 20,000-file archive ...")
        run_checked([zip_bench, "-r", "-6", base, upd + "/*.*"])
        rng = random.Random(7)
        for p in changed:
            with open(p, "wb") as f:
                f.write(rng.randbytes(os.path.getsize(p) or 1))
            os.utime(p, (MTIME + 86400, MTIME + 86400))

    def fresh_copy(name, source=None):
        return lambda: shutil.copyfile(source or base, o(name))

    # The update of a large archive: 200,000 tiny files, 1 % changed.
    base_l = o("update-large-base.zip")
    tiny200_files = tree_files(tiny200)
    if not os.path.exists(base_l):
        log("update: packing the 200,000-file archive ...")
        run_checked([zip_bench, "-r", "-6", base_l, tiny200 + "/*.*"])
        rng = random.Random(8)
        for p in tiny200_files[::100]:
            with open(p, "wb") as f:
                f.write(rng.randbytes(rng.randint(1, 200)))
            os.utime(p, (MTIME + 86400, MTIME + 86400))
    empty_zip = o("empty.zip")
    large = os.path.join(corpus, "large")
    tiny_top = sorted(e for e in os.listdir(tiny) if not e.startswith("."))
    sh_pipe = 'cd "$0" && tar cf - . | pigz -6 -p "$1" > "$2"'

    tools = {
        "ours6": Tool("zip_bench -6", ours(6, o("ours6.zip")), o("ours6.zip")),
        "pigzN": Tool(f"pigz -6 -p {cpus} (tar)", ["pigz", "-6", "-p", str(cpus), "-c", tar],
                      stdout_to=o("corpus.tar.gz"), archive=False),
        "infozip6": Tool("zip -r -6", ["zip", "-q", "-r", "-6", o("infozip6.zip")] + top, o("infozip6.zip"),
                         cwd=corpus),
        "7z": Tool("7z -tzip -mx=5", ["7z", "a", "-bd", "-bso0", "-tzip", "-mx=5", f"-mmt={cpus}", o("7z5.zip")] + top,
                   o("7z5.zip"), cwd=corpus),
        "ours6_1": Tool("taskset zip_bench -6", pin + ours(6, o("ours6-1.zip")), o("ours6-1.zip")),
        "pigz1": Tool("taskset pigz -6 -p 1 (tar)", pin + ["pigz", "-6", "-p", "1", "-c", tar],
                      stdout_to=o("corpus1.tar.gz"), archive=False),
        "ours6_aes": Tool("zip_bench -6 AES-256", ours(6, o("ours6a.zip"), *aes), o("ours6a.zip"), check=aes_check),
        "ours6_pk": Tool("zip_bench -6 traditional", ours(6, o("ours6p.zip"), "-P", pw), o("ours6p.zip"),
                         check=["unzip", "-tqq", "-P", pw]),
        "ours6_1_aes": Tool("taskset zip_bench -6 AES-256", pin + ours(6, o("ours6-1a.zip"), *aes), o("ours6-1a.zip"),
                            check=aes_check),
        "ours0": Tool("zip_bench -0", ours(0, o("ours0.zip")), o("ours0.zip")),
        "ours0_aes": Tool("zip_bench -0 AES-256", ours(0, o("ours0a.zip"), *aes), o("ours0a.zip"), check=aes_check),
        "cp": Tool("cp -r", ["cp", "-r", corpus, o("copy")], o("copy"), archive=False),
        # The writer makes its archive durable (fsync) before it counts as
        # done; these copies do the same, for a like-for-like comparison.
        "cp_sync": Tool("cp -r, then sync -f", ["sh", "-c", 'cp -r "$0" "$1" && sync -f "$1"', corpus, o("copy-s")],
                        o("copy-s"), archive=False),
        "ours_u": Tool("zip_bench -u (1 %)", [zip_bench, "-r", "-u", "-6", o("ours-u.zip"), upd + "/*.*"],
                       o("ours-u.zip"), prepare=fresh_copy("ours-u.zip")),
        "7z_u": Tool("7z u (1 %)", ["7z", "u", "-bd", "-bso0", "-tzip", "-mx=5", f"-mmt={cpus}", o("7z-u.zip"),
                                    "d0", "d1", "d2", "d3", "d4", "d5", "d6"],
                     o("7z-u.zip"), cwd=upd, prepare=fresh_copy("7z-u.zip")),
        "cp_u": Tool("cp of the archive", ["cp", base, o("copy-u.zip")], o("copy-u.zip"), archive=False),
        "cp_u_sync": Tool("cp of the archive, then sync", ["sh", "-c", 'cp "$0" "$1" && sync "$1"', base,
                                                           o("copy-us.zip")], o("copy-us.zip"), archive=False),
        "t_ours": Tool("tiny: zip_bench -6", ours_t(tiny, o("t-ours.zip")), o("t-ours.zip")),
        "t_ours1": Tool("tiny: zip_bench -6 -T 1", ours_t(tiny, o("t-ours1.zip"), ["-T", "1"]), o("t-ours1.zip")),
        "t_pigzN": Tool(f"tiny: tar | pigz -p {cpus}", ["sh", "-c", sh_pipe, tiny, str(cpus), o("t.tar.gz")],
                        o("t.tar.gz"), archive=False),
        "t_pigz1": Tool("tiny: tar | pigz -p 1", ["sh", "-c", sh_pipe, tiny, "1", o("t1.tar.gz")], o("t1.tar.gz"),
                        archive=False),
        "t_infozip": Tool("tiny: zip -r -6 -q", ["zip", "-q", "-r", "-6", o("t-infozip.zip")] + tiny_top,
                          o("t-infozip.zip"), cwd=tiny),
        "t_7z": Tool("tiny: 7z -tzip -mx=5", ["7z", "a", "-bd", "-bso0", "-tzip", "-mx=5", f"-mmt={cpus}",
                                              o("t-7z.zip")] + tiny_top, o("t-7z.zip"), cwd=tiny),
        "t_bsdtar": Tool("tiny: bsdtar --format zip", ["bsdtar", "-c", "--format", "zip", "-f", o("t-bsdtar.zip")]
                         + tiny_top, o("t-bsdtar.zip"), cwd=tiny),
        "e_ours": Tool("empty: zip_bench -6", ours_t(empty, empty_zip), empty_zip),
        "e_ours_u": Tool("empty: zip_bench -u of it", [zip_bench, "-r", "-u", "-6", o("e-u.zip"), empty + "/*.*"],
                         o("e-u.zip"), prepare=lambda: shutil.copyfile(empty_zip, o("e-u.zip"))),
        "l_ours0": Tool("large: zip_bench -0", [zip_bench, "-r", "-0", o("l-ours0.zip"), large + "/*.*"],
                        o("l-ours0.zip")),
        "l_cp_sync": Tool("large: cp -r, then sync -f", ["sh", "-c", 'cp -r "$0" "$1" && sync -f "$1"', large,
                                                         o("l-copy-s")], o("l-copy-s"), archive=False),
        "L_ours_u": Tool("update L: zip_bench -u", [zip_bench, "-r", "-u", "-6", o("L-ours-u.zip"),
                                                    tiny200 + "/*.*"], o("L-ours-u.zip"),
                         prepare=fresh_copy("L-ours-u.zip", base_l)),
        "L_7z_u": Tool("update L: 7z u", ["7z", "u", "-bd", "-bso0", "-tzip", "-mx=5", f"-mmt={cpus}",
                                          o("L-7z-u.zip")] + sorted(os.listdir(tiny200)),
                       o("L-7z-u.zip"), cwd=tiny200, prepare=fresh_copy("L-7z-u.zip", base_l)),
        "L_cp_sync": Tool("update L: cp, then sync", ["sh", "-c", 'cp "$0" "$1" && sync "$1"', base_l,
                                                      o("L-copy-s.zip")], o("L-copy-s.zip"), archive=False),
    }

    # The baseline's runs of our cases, each right after ours in every round.
    base_bench = os.path.abspath(args.baseline) if args.baseline else None
    baseline = {}
    if base_bench:
        compared = ["ours6", "ours6_1", "ours0", "ours_u", "t_ours", "t_ours1", "e_ours", "e_ours_u", "l_ours0",
                    "L_ours_u"]
        for key in compared:
            t = tools[key]
            argv = [base_bench if a == zip_bench else a for a in t.argv]
            out_b = t.output[:-4] + "-baseline.zip"
            argv = [out_b if a == t.output else a for a in argv]
            prepare = None
            if t.prepare:
                src = {"ours_u": base, "L_ours_u": base_l, "e_ours_u": empty_zip}[key]
                prepare = (lambda s, d: lambda: shutil.copyfile(s, d))(src, out_b)
            baseline[key] = Tool("baseline " + t.name, argv, out_b, prepare=prepare)
        ordered = {}
        for key, t in tools.items():
            ordered[key] = t
            if key in baseline:
                ordered["base_" + key] = baseline[key]
        tools = ordered

    # Warm the page cache so that the first tool does not pay for the disk.
    for p in files + [tar] + upd_files + tree_files(tiny) + tiny200_files:
        with open(p, "rb") as f:
            while f.read(1 << 20):
                pass
    for r in range(args.runs):
        log(f"round {r + 1}/{args.runs}")
        for t in tools.values():
            t.run()
            log(f"  {t.name:28} {t.times[-1]:7.2f} s {t.rss[-1] / 1024:7.1f} MiB")

    big = None
    if args.big_gib > 0:
        big_file = os.path.join(work, "big", "sparse.img")
        os.makedirs(os.path.dirname(big_file), exist_ok=True)
        with open(big_file, "wb") as f:
            f.truncate(args.big_gib << 30)
        log(f"memory: packing {args.big_gib} GiB ...")
        remove(o("big.zip"))
        big = timed([zip_bench, "-1", o("big.zip"), big_file])
        remove(o("big.zip"))

    for t in tools.values():
        if t.archive and t.output != empty_zip and not t.output.endswith("empty-baseline.zip"):
            r = subprocess.run(t.check + [t.output], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if r.returncode != 0:
                sys.exit(f"unzip -t rejects {t.output}:\n{r.stdout.decode(errors='replace')}")
    log("unzip -t: every archive tests clean")

    print(f"\nCorpus: {len(files)} files, {input_bytes / 2**20:.1f} MiB (8,000 small files of 1-64 KiB, "
          f"160 MiB large); update: {len(upd_files)} files, {len(changed)} changed; "
          f"{cpus} processors; median of {args.runs} runs\n")
    header = f"{'command':30} {'median s':>9} {'MiB/s':>8} {'size MiB':>9} {'peak MiB':>9}"
    print(header)
    print("-" * len(header))
    for key, t in tools.items():
        if key.startswith("base_"):
            continue
        plain = not key.endswith(("_u", "_u_sync")) and key[:2] not in ("t_", "e_", "l_", "L_")
        mbs = f"{input_bytes / 2**20 / t.median:8.1f}" if plain else " " * 8
        size = f"{t.size / 2**20:9.2f}" if t.size is not None else " " * 9
        print(f"{t.name:30} {t.median:9.2f} {mbs} {size} {max(t.rss) / 1024:9.1f}")
    if big:
        print(f"{'zip_bench -1 on ' + str(args.big_gib) + ' GiB':30} {big[0]:9.2f} "
              f"{(args.big_gib << 30) / 2**20 / big[0]:8.1f} {'':9} {big[1] / 1024:9.1f}")

    T = {k: t.median for k, t in tools.items()}
    S = {k: t.size for k, t in tools.items()}
    print("\nGoals (ratio of times, ours first):")
    rows = [
        (f"level 6, all cores: ours / pigz -p {cpus}", T["ours6"] / T["pigzN"], "<= 1.0"),
        ("level 6: size ours / Info-ZIP", S["ours6"] / S["infozip6"], "<= 1.01"),
        ("level 6: ours / Info-ZIP zip -r -6", T["ours6"] / T["infozip6"], "(about 0.1)"),
        ("level 6: ours / 7-Zip ZIP deflate", T["ours6"] / T["7z"], "(about 0.33)"),
        ("one core: ours / pigz -p 1", T["ours6_1"] / T["pigz1"], "<= 0.9"),
        ("one core: size ours / Info-ZIP", S["ours6_1"] / S["infozip6"], "<= 1.01"),
        ("AES-256, level 6: ours AES / ours plain", T["ours6_aes"] / T["ours6"], "(close to 1)"),
        ("traditional, level 6: ours / ours plain", T["ours6_pk"] / T["ours6"], ""),
        ("AES-256, one core: ours AES / ours plain", T["ours6_1_aes"] / T["ours6_1"], ""),
        ("AES-256, stored: ours AES / ours plain", T["ours0_aes"] / T["ours0"], ""),
        ("stored: ours / cp -r", T["ours0"] / T["cp"], "<= 1.3"),
        ("stored: ours / cp -r then sync", T["ours0"] / T["cp_sync"], "(both durable)"),
        ("update 1 %: ours / 7z u", T["ours_u"] / T["7z_u"], "< 1.0"),
        ("update 1 %: ours / cp of the archive", T["ours_u"] / T["cp_u"], "<= 3.0"),
        ("update 1 %: ours / cp then sync", T["ours_u"] / T["cp_u_sync"], "(both durable)"),
    ]
    rows += [
        (f"tiny: ours / tar | pigz -p {cpus}", T["t_ours"] / T["t_pigzN"], "<= 1.0"),
        ("tiny: ours / Info-ZIP zip -r -6", T["t_ours"] / T["t_infozip"], "<= 0.4"),
        ("tiny: one thread / all cores", T["t_ours1"] / T["t_ours"], ">= 3"),
        ("tiny: ours / tar | pigz -p 1", T["t_ours"] / T["t_pigz1"], ""),
        ("tiny: ours / 7-Zip ZIP deflate", T["t_ours"] / T["t_7z"], ""),
        ("tiny: ours / bsdtar ZIP", T["t_ours"] / T["t_bsdtar"], ""),
        ("tiny: size ours / Info-ZIP", S["t_ours"] / S["t_infozip"], ""),
        ("empty: peak MiB, new archive", max(tools["e_ours"].rss) / 1024, "<= 100"),
        ("empty: peak MiB, its update", max(tools["e_ours_u"].rss) / 1024, "<= 100"),
        ("large, stored: ours / cp -r then sync", T["l_ours0"] / T["l_cp_sync"], "<= 1.0"),
        ("update L 1 %: ours / 7z u", T["L_ours_u"] / T["L_7z_u"], "<= 1.0"),
        ("update L 1 %: ours / cp then sync", T["L_ours_u"] / T["L_cp_sync"], "<= 3.0"),
    ]
    for name, value, goal in rows:
        print(f"  {name:42} {value:6.3f}   " + (f"goal {goal}" if goal else ""))
    if big:
        print(f"  {'peak memory on ' + str(args.big_gib) + ' GiB of input':42} {big[1] / 1024:6.0f} MiB")
    if baseline:
        print(f"\nBaseline {base_bench} against {zip_bench} (medians, same rounds):")
        print(f"  {'case':34} {'before s':>9} {'after s':>9} {'ratio':>6} {'before MiB':>11} {'after MiB':>10}")
        for key, b in baseline.items():
            a = tools[key]
            print(f"  {a.name:34} {b.median:9.2f} {a.median:9.2f} {a.median / b.median:6.2f} "
                  f"{max(b.rss) / 1024:11.1f} {max(a.rss) / 1024:10.1f}")


if __name__ == "__main__":
    main()
