#!/usr/bin/python3
"""Writes the reference solutions the tests of the exact frontier within weight limits compare
with (tests/fixtures/exact/limits.txt; read by tests/core/exact/test_exact_limits_reference.cpp).

Each case is a set of daily statistics from a factor model (tools/make_exact_fixtures.py) with
weight limits per asset and per group, and its optima within the limits computed by an
independent solver: cvxopt's QP solver, its face solved exactly in numpy
(tools/exact_reference.py, solve_limited): the minimum-variance portfolio and the frontier
portfolios for a few trade-offs lambda (minimise w'Sw/2 - lambda mu'w).

  tools/make_limits_fixtures.py        rewrite tests/fixtures/exact/limits.txt

Run it with /usr/bin/python3 (python3-cvxopt and python3-numpy from the Debian packages).

File format, one item per line, numbers with 17 significant digits:
  case NAME
  means m_1 ... m_N
  cov c_i1 ... c_iN                 (N lines, row by row)
  min l_1 ... l_N
  max u_1 ... u_N
  group g_1 ... g_N                 (-1 for no group)
  limits G_MIN G_MAX                (one line per group, in order)
  minvar STDDEV w_1 ... w_N
  point LAMBDA w_1 ... w_N          (one line per lambda)
  end
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact_reference as ref  # noqa: E402
from make_exact_fixtures import factor_model, line  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "exact", "limits.txt")

LAMBDAS = [10.0, 1.0, 0.3, 0.1, 0.03, 0.01, 0.003, 0.001, 0.0]


def consecutive(n, count):
    return [i * count // n for i in range(n)]


def cases():
    mu, S = factor_model(3, 5)
    yield "3 assets, at most 50 %", mu, S, [0.0] * 3, [0.5] * 3, [-1] * 3, []
    mu, S = factor_model(3, 6)
    yield "3 assets, a group of two between 30 and 60 %", mu, S, [0.0, 0.1, 0.0], [1.0] * 3, [0, 0, -1], [(0.3, 0.6)]
    mu, S = factor_model(12, 7)
    yield "12 assets, limits that do not bind", mu, S, [0.0] * 12, [0.9] * 12, consecutive(12, 2), [(0.0, 1.0), (0.0, 1.0)]
    yield ("12 assets, 2 to 20 % each, three groups of 20 to 45 %", mu, S, [0.02] * 12, [0.2] * 12,
           consecutive(12, 3), [(0.2, 0.45)] * 3)
    lo, hi = [0.0] * 12, [0.4] * 12
    lo[5] = hi[5] = 0.1
    yield "12 assets, one held at exactly 10 %", mu, S, lo, hi, [-1] * 12, []
    yield "12 assets, four groups whose maxima sum to 100 %", mu, S, [0.0] * 12, [1.0] * 12, consecutive(12, 4), [(0.0, 0.25)] * 4
    mu, S = factor_model(60, 8)
    yield "60 assets, at most 5 %, five groups", mu, S, [0.0] * 60, [0.05] * 60, consecutive(60, 5), \
        [(0.1, 0.3), (0.05, 0.25), (0.0, 0.2), (0.15, 0.4), (0.0, 0.35)]


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as out:
        out.write("# Written by tools/make_limits_fixtures.py: cvxopt, its face solved exactly.\n")
        for name, mu, S, lo, hi, group, bounds in cases():
            n = len(mu)
            out.write("case " + name + "\n")
            out.write(line("means", *mu))
            for i in range(n):
                out.write(line("cov", *S[i]))
            out.write(line("min", *lo))
            out.write(line("max", *hi))
            out.write("group " + " ".join(str(g) for g in group) + "\n")
            for gmin, gmax in bounds:
                out.write(line("limits", gmin, gmax))
            w = ref.solve_limited(S, np.zeros(n), lo, hi, group, bounds)
            out.write(line("minvar", ref.stats(mu, S, w)[1], *w))
            for lam in LAMBDAS:
                w = ref.solve_limited(S, lam * np.asarray(mu), lo, hi, group, bounds)
                out.write(line("point", lam, *w))
            out.write("end\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
