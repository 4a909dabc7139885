#!/usr/bin/python3
"""Times getting files back: zembrel restore and verify against Info-ZIP unzip.

    bench/restore_bench.py [--runs N] [--zembrel PATH] [--zip-bench PATH] [WORKDIR]

Uses the corpus of run_bench.py (generated there, or here when missing) packed
once with zip_bench -6, and a private home folder with one task. Then, round
by round, each command after a sync under /usr/bin/time -v:

  restore   zembrel restore N --archive A --to DIR (every processor) against
            unzip -q A -d DIR;
  verify    zembrel verify N --archive A against unzip -tq A.

Prints medians, peak memory and the ratios the goals are stated in (restore
at most 0.5x unzip, verify at most 0.3x unzip -t). Every restored tree is
compared with the corpus.
"""

import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_bench as rb  # noqa: E402


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b, ignore=[".corpus-key"])
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("workdir", nargs="?", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "zembrel-bench"))
    ap.add_argument("--runs", type=int, default=3, help="rounds of timing (default 3)")
    ap.add_argument("--zembrel", help="the zembrel executable (default: REPO/build/zembrel)")
    ap.add_argument("--zip-bench", help="the zip_bench that packs the corpus (default: built in REPO/build)")
    args = ap.parse_args()
    for prog in ("unzip", "/usr/bin/time"):
        if shutil.which(prog) is None:
            sys.exit(f"{prog} is missing (Debian: unzip time)")
    zembrel = os.path.abspath(args.zembrel or os.path.join(repo, "build", "zembrel"))
    if not os.path.exists(zembrel):
        sys.exit(f"{zembrel} is missing: build the target zembrel first")
    zip_bench = os.path.abspath(rb.find_zip_bench(repo, args.zip_bench))
    work = os.path.abspath(args.workdir)
    corpus = os.path.join(work, "corpus")
    import hashlib
    rb.generate(corpus, hashlib.sha256(repr((rb.CORPUS_VERSION, rb.LARGE)).encode()).hexdigest(), rb.make_corpus)
    out = os.path.join(work, "restore")
    os.makedirs(out, exist_ok=True)
    archive = os.path.join(out, "corpus6.zip")
    if not os.path.exists(archive):
        rb.log("packing the corpus with zip_bench -6 ...")
        rb.run_checked([zip_bench, "-r", "-6", archive, corpus + "/*.*"])
    home = os.path.join(out, "home")
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, "ArhTasks.bpd"), "w") as f:
        f.write(f"[1001]\nDescription=bench\nTarget={out}/\nFileMsk_Prefix=corpus\nIsActive=0\n")
    env = dict(os.environ, ZEMBREL_HOME=home, QT_QPA_PLATFORM="offscreen")
    os.environ.update(env)
    files = rb.tree_files(corpus)
    size = sum(os.path.getsize(p) for p in files)
    cpus = rb.usable_cpus()
    rb.log(f"archive: {os.path.getsize(archive) / 2**20:.1f} MiB, {len(files)} files, "
           f"{size / 2**20:.1f} MiB unpacked; {cpus} processors")

    dest = lambda n: os.path.join(out, n)
    tools = {
        "restore": rb.Tool("zembrel restore", [zembrel, "restore", "1001", "--archive", archive, "--to",
                                                dest("ours")], dest("ours")),
        "unzip": rb.Tool("unzip -q -d", ["unzip", "-q", archive, "-d", dest("unzip")], dest("unzip")),
        "verify": rb.Tool("zembrel verify", [zembrel, "verify", "1001", "--archive", archive], archive=False),
        "unzip_t": rb.Tool("unzip -tq", ["unzip", "-tq", archive], archive=False),
    }
    for r in range(args.runs):
        rb.log(f"round {r + 1} of {args.runs}")
        for t in tools.values():
            t.run()
        for name in ("ours", "unzip"):
            if not same_tree(corpus, dest(name)):
                sys.exit(f"the tree restored by {name} differs from the corpus")

    print(f"{'command':<20} {'median s':>9} {'peak MiB':>9}")
    for t in tools.values():
        print(f"{t.name:<20} {t.median:>9.3f} {max(t.rss) / 1024:>9.1f}")
    restore = tools["restore"].median / tools["unzip"].median
    verify = tools["verify"].median / tools["unzip_t"].median
    print(f"restore / unzip -q -d: {restore:.2f} (goal at most 0.5)")
    print(f"verify / unzip -tq:    {verify:.2f} (goal at most 0.3)")
    for t in ("ours", "unzip"):
        rb.remove(dest(t))


if __name__ == "__main__":
    main()
