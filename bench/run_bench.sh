#!/usr/bin/env bash
# Benchmark of the ZIP writer; see run_bench.py for the options.
#   bench/run_bench.sh [--runs N] [--zip-bench PATH] [--big-gib G] [WORKDIR]
exec /usr/bin/python3 "$(dirname "$0")/run_bench.py" "$@"
