#!/usr/bin/env bash
# Makes the seed corpus of the ZIP directory fuzzer: small real archives
# written by Info-ZIP zip, 7-Zip and our own writer, in the shapes the
# reader has to handle (comments, extra fields, data descriptors, ZIP64
# records, a self-extractor prefix, encryption, Cyrillic names, an empty
# archive). Deterministic, so a crash found in one run can be seen again.
#   make_seeds.sh OUT_DIR ZIP_BENCH
set -euo pipefail
out=$1
zip_bench=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

src=$work/src
mkdir -p "$src/sub/deeper" "$src/пусто"
printf 'hello\n' >"$src/a.txt"
seq 1 300 >"$src/sub/b.txt"
: >"$src/sub/empty"
printf 'x' >"$src/sub/deeper/c.bin"
printf 'кириллица\n' >"$src/Отчёт.txt"
touch -d '2005-03-15 10:20:30' "$src" "$src"/* "$src"/sub/* "$src"/sub/deeper/*

cd "$src"
zip -q -r -X "$out/infozip-plain.zip" .
zip -q -r "$out/infozip-extra.zip" a.txt sub
zip -q -r -0 "$out/infozip-stored.zip" a.txt sub/b.txt
printf 'archive comment\n' | zip -q -z "$out/infozip-stored.zip"
zip -q -r -fz "$out/infozip-zip64.zip" a.txt sub/b.txt
zip -q -r -P secret "$out/infozip-encrypted.zip" a.txt sub/b.txt
# Streamed input gets a data descriptor after its data.
printf 'streamed\n' | zip -q -X - - >"$out/infozip-descriptor.zip"
# A self-extractor: a stub in front, offsets adjusted by zip -A, and one
# left unadjusted.
head -c 700 /dev/zero | tr '\0' 'S' >"$work/stub"
cat "$work/stub" "$out/infozip-plain.zip" >"$out/sfx-unadjusted.zip"
cp "$out/sfx-unadjusted.zip" "$out/sfx-adjusted.zip"
zip -q -A "$out/sfx-adjusted.zip"
# The 22-byte archive.
printf 'PK\005\006\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >"$out/empty.zip"

7z a -bd -bso0 -tzip -mx=5 "$out/7z-deflate.zip" a.txt sub >/dev/null
7z a -bd -bso0 -tzip -mx=0 "$out/7z-stored.zip" a.txt sub/b.txt >/dev/null

"$zip_bench" -r -D "$out/ours-folders.zip" "$src/*.*" >/dev/null
"$zip_bench" -0 -P secret "$out/ours-encrypted.zip" "$src/a.txt" "$src/sub/b.txt" >/dev/null
# An update of our own archive: entries copied from an archive by zip.
cp "$out/infozip-extra.zip" "$work/upd.zip"
"$zip_bench" -r "$work/upd.zip" "$src/*.txt" >/dev/null
cp "$work/upd.zip" "$out/ours-updated.zip"
