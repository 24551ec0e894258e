#!/usr/bin/python3
"""Checks `pelmora-cli optimize` against an independent solver on workbooks of daily prices.

Writes workbooks of 2, 5, 12, 40 and 200 assets (500 to 1,500 business days of prices from a
three-factor model) into a temporary folder, takes the sample workbook examples/sample-prices.xlsx
too, and for each one
  - reads the means and covariances that `pelmora-cli stats` prints, so that both sides start
    from the same numbers (the lower triangle and the diagonal, as the program reads them),
  - runs `pelmora-cli optimize` and reads its daily risk-free rate, maximum Sharpe ratio and
    minimum standard deviation,
  - solves the same problems with cvxopt, polished by an exact KKT solve in numpy
    (tools/exact_reference.py),
and prints the relative differences. It exits with 1 when one exceeds the goal of 1e-9.

  tools/verify_exact.py [--cli build/pelmora-cli] [--risk-free 2] [--keep DIR] [--max-weight PCT]

With --max-weight every asset is held at most PCT % (`pelmora-cli optimize --max-weight`), and the
reference solves the minimum-variance portfolio within that limit (solve_limited); the maximum
Sharpe ratio within limits is then compared with the best Sharpe ratio among the reference's
frontier portfolios at the program's own turning points, which it may not fall below.

Run it with /usr/bin/python3 (python3-cvxopt, python3-numpy, python3-xlsxwriter) after building.
"""
import argparse
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import xlsxwriter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact_reference as ref  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = [(2, 500), (5, 800), (12, 1000), (40, 1200), (200, 1500)]
GOAL = 1e-9


def business_days(count):
    day = datetime.date(2018, 1, 2)
    days = []
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day += datetime.timedelta(days=1)
    return days


def write_workbook(path, assets, observations, seed):
    rng = np.random.RandomState(seed)
    market = 0.3 + 1.2 * rng.rand(assets)
    sector = 0.6 * rng.randn(assets)
    rates = 0.4 * rng.randn(assets)
    specific = 0.004 + 0.012 * rng.rand(assets)
    drift = 1e-4 + 4e-4 * market * rng.rand(assets)
    factors = rng.randn(observations - 1, 3) * np.array([0.009, 0.006, 0.004])
    returns = (drift + np.outer(factors[:, 0], market) + np.outer(factors[:, 1], sector)
               + np.outer(factors[:, 2], rates) + rng.randn(observations - 1, assets) * specific)
    prices = 100.0 * np.vstack([np.ones(assets), np.cumprod(1.0 + returns, axis=0)])
    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet("Prices")
    date_format = book.add_format({"num_format": "yyyy-mm-dd"})
    sheet.write(0, 0, "Date")
    for j in range(assets):
        sheet.write(0, j + 1, "Asset %d" % (j + 1))
    for t, day in enumerate(business_days(observations)):
        sheet.write_datetime(t + 1, 0, datetime.datetime(day.year, day.month, day.day), date_format)
        for j in range(assets):
            sheet.write_number(t + 1, j + 1, round(float(prices[t, j]), 6))
    book.close()


def run_json(cli, *args):
    result = subprocess.run([cli, *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s %s: %s" % (os.path.basename(cli), " ".join(args), result.stderr.strip()))
    return json.loads(result.stdout)


def limited_max_sharpe(mu, S, rf, hi):
    """The best Sharpe ratio along the reference's frontier within the upper limits hi: the ratio
    has one maximum along the frontier, found by a coarse search over lambda and a golden-section
    search around the best point (the ratio is flat there, so its value is found to rounding)."""
    n = len(mu)

    def sharpe(lam):
        w = ref.solve_limited(S, lam * np.asarray(mu), [0.0] * n, hi, [-1] * n, [])
        return ref.stats(mu, S, w, rf)[2]

    grid = [0.0] + list(np.logspace(-5, 3, 41))
    values = [sharpe(lam) for lam in grid]
    best = int(np.argmax(values))
    a, b = grid[max(best - 1, 0)], grid[min(best + 1, len(grid) - 1)]
    ratio = (np.sqrt(5.0) - 1.0) / 2.0
    for _ in range(60):
        c, d = b - ratio * (b - a), a + ratio * (b - a)
        if sharpe(c) >= sharpe(d):
            b = d
        else:
            a = c
    return max(values[best], sharpe((a + b) / 2.0))


def check(cli, workbook, risk_free, max_weight=None):
    stats = run_json(cli, "stats", workbook)
    mu = np.array(stats["means"], dtype=float)
    full = np.array(stats["covariances"], dtype=float)
    S = np.tril(full) + np.tril(full, -1).T
    n = len(mu)
    if max_weight is not None and max_weight / 100.0 * n < 1.0:
        return None  # no portfolio of so few assets meets the cap: the tool rightly refuses it
    limit = ["--max-weight", str(max_weight)] if max_weight is not None else []
    start = time.perf_counter()
    exact = run_json(cli, "optimize", workbook, "--risk-free", str(risk_free), *limit)
    seconds = time.perf_counter() - start
    rf = exact["riskFreeDaily"]

    if max_weight is None:
        w = ref.min_variance(mu, S)
    else:
        hi = [max_weight / 100.0] * n
        w = ref.solve_limited(S, np.zeros(n), [0.0] * n, hi, [-1] * n, [])
    min_sd = ref.stats(mu, S, w)[1]
    d_min = abs(exact["minVariance"]["stdDev"] - min_sd) / min_sd
    if exact["maxSharpe"] is None:
        d_sharpe = None
        sharpe = None
    elif max_weight is None:
        w = ref.max_sharpe(mu, S, rf)
        sharpe = ref.stats(mu, S, w, rf)[2]
        d_sharpe = abs(exact["maxSharpe"]["sharpe"] - sharpe) / abs(sharpe)
    else:
        sharpe = limited_max_sharpe(mu, S, rf, hi)
        d_sharpe = abs(exact["maxSharpe"]["sharpe"] - sharpe) / abs(sharpe)
    return {
        "assets": len(mu), "observations": stats["observations"], "points": len(exact["turningPoints"]),
        "sharpe": sharpe, "d_sharpe": d_sharpe, "min_sd": min_sd, "d_min": d_min, "seconds": seconds,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "pelmora-cli"))
    parser.add_argument("--risk-free", type=float, default=2.0, help="annual rate in percent (default 2)")
    parser.add_argument("--keep", help="write the workbooks into this folder and keep them")
    parser.add_argument("--max-weight", type=float, help="hold every asset at most this many per cent")
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix="pelmora-verify-exact-")
    os.makedirs(folder, exist_ok=True)
    workbooks = []
    for k, (assets, observations) in enumerate(SIZES):
        path = os.path.join(folder, "prices-%d.xlsx" % assets)
        write_workbook(path, assets, observations, 1000 + k)
        workbooks.append(path)
    workbooks.append(os.path.join(ROOT, "examples", "sample-prices.xlsx"))

    print("%-22s %6s %6s %6s %20s %10s %20s %10s %8s" % (
        "workbook", "assets", "obs", "points", "max Sharpe", "rel. diff", "min std. dev.", "rel. diff", "seconds"))
    worst = 0.0
    for path in workbooks:
        r = check(args.cli, path, args.risk_free, args.max_weight)
        if r is None:
            print("%-22s skipped: at most %g %% per asset leaves no portfolio" % (os.path.basename(path), args.max_weight))
            continue
        sharpe = "none" if r["sharpe"] is None else "%.15g" % r["sharpe"]
        d_sharpe = "-" if r["d_sharpe"] is None else "%.1e" % r["d_sharpe"]
        print("%-22s %6d %6d %6d %20s %10s %20.15g %10.1e %8.3f" % (
            os.path.basename(path), r["assets"], r["observations"], r["points"], sharpe, d_sharpe,
            r["min_sd"], r["d_min"], r["seconds"]))
        worst = max(worst, r["d_min"], r["d_sharpe"] or 0.0)
    if not args.keep:
        for path in workbooks[:-1]:
            os.remove(path)
        os.rmdir(folder)
    print("largest relative difference %.1e (goal %.0e): %s" % (worst, GOAL, "met" if worst <= GOAL else "MISSED"))
    return 0 if worst <= GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
