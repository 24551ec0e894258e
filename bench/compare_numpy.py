#!/usr/bin/python3
"""Portfolios per second of Pelmora's simulation side by side with numpy.

Runs build/bench/bench_simulation (the sequential loop and the fast engine, random portfolios
at 12 and 200 assets), then lets numpy evaluate the same number of random long-only portfolios
on the same statistics: the variances ((W @ S) * W).sum(1) over blocks of 4,096 rows, weights
drawn as u^n normalised (not timed). Repeats this for a few rounds and prints the medians and
the ratios to numpy.

Usage: bench/compare_numpy.py [--build DIR] [--rounds R]
Needs the "bench" packages of debian-packages.txt: tools/install-deps.sh bench
The machine should be otherwise idle: the script prints the load average it started with.
"""
import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time

import numpy as np

# The fast engine's turns per run in bench_simulation (BM_Fast); numpy evaluates as many.
TURNS = {12: 20_000_000, 200: 1_000_000}
BLOCK_ROWS = 4096


def blas_libraries():
    """The BLAS libraries numpy has loaded, as the process maps show them."""
    with open("/proc/self/maps") as maps:
        paths = {line.split()[-1] for line in maps if "blas" in line.lower() and "/" in line}
    return ", ".join(sorted(paths)) or "none found"


def load_average():
    """The 1, 5 and 15 minute load averages, as uptime shows them."""
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def read_statistics(folder, n):
    with open(os.path.join(folder, f"statistics_{n}.txt")) as f:
        values = [float(line) for line in f]
    assert int(values[0]) == n
    return np.array(values[1 + n:1 + n + n * n]).reshape(n, n)


def numpy_rate(S, turns, rng):
    n = S.shape[0]
    done, seconds = 0, 0.0
    while done < turns:
        rows = min(BLOCK_ROWS, turns - done)
        W = rng.random((rows, n)) ** n
        W /= W.sum(axis=1, keepdims=True)
        start = time.perf_counter()
        variances = ((W @ S) * W).sum(1)
        seconds += time.perf_counter() - start
        assert variances.shape == (rows,)
        done += rows
    return turns / seconds


def engine_rates(bench, folder):
    env = dict(os.environ, PELMORA_BENCH_STATISTICS=folder)
    run = subprocess.run([bench, "--benchmark_format=json"], env=env, capture_output=True, text=True, check=True)
    rates = {}
    for result in json.loads(run.stdout)["benchmarks"]:
        engine, n = result["name"].split("/")[:2]
        rates[(engine.removeprefix("BM_"), int(n))] = result["portfolios/s"]
    return rates


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(root, "build"), help="the build folder (build/)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of both measurements (3)")
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench", "bench_simulation")
    if not os.access(bench, os.X_OK):
        raise SystemExit(f"{bench} is missing: build the project first")

    print(f"load average at start: {load_average()}, cores: {os.cpu_count()}")
    rng = np.random.default_rng(42)
    samples = {}
    with tempfile.TemporaryDirectory() as folder:
        for round_number in range(1, args.rounds + 1):
            rates = engine_rates(bench, folder)
            for n in TURNS:
                rates[("numpy", n)] = numpy_rate(read_statistics(folder, n), TURNS[n], rng)
            for key, rate in rates.items():
                samples.setdefault(key, []).append(rate)
            print(f"round {round_number} (load {load_average()}): " + ", ".join(
                f"{engine} {n}: {rate / 1e6:.3f} M/s" for (engine, n), rate in sorted(rates.items())))
    print(f"numpy {np.__version__}, BLAS: {blas_libraries()}")
    print()
    print(f"{'assets':>6} {'reference/s':>14} {'fast/s':>14} {'numpy/s':>14} {'fast:numpy':>11} {'reference:numpy':>16}")
    for n in TURNS:
        reference, fast, numpy_ = (statistics.median(samples[(e, n)]) for e in ("Reference", "Fast", "numpy"))
        print(f"{n:>6} {reference:>14,.0f} {fast:>14,.0f} {numpy_:>14,.0f} {fast / numpy_:>10.1f}x {reference / numpy_:>15.2f}x")


if __name__ == "__main__":
    main()
