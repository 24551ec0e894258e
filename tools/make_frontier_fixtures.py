#!/usr/bin/python3
"""Writes the efficient portfolios at target returns and target standard deviations that the
frontier explorer's tests compare with (tests/fixtures/exact/targets.txt; read by
tests/core/exact/test_frontier_explorer.cpp).

The problems are those of tools/make_exact_fixtures.py. For a target return r the portfolio is

    minimise w'Sw/2   subject to   mu'w = r,  1'w = 1,  w >= 0,

solved by cvxopt's QP solver and polished by an exact KKT solve on its active set in numpy, as
tools/exact_reference.py does for one equality. On one active set F the weights are affine in r,
w_F(r) = p + r q, so the stretch of returns over which F stays optimal (weights >= 0, multipliers
of the assets left out >= 0) is found exactly; its ends are the turning points. The std. dev.
along a stretch is the square root of a quadratic in r, whose root gives the portfolio at a
target std. dev. Nothing here uses Pelmora's critical line code.

  tools/make_frontier_fixtures.py     rewrite tests/fixtures/exact/targets.txt

Run it with /usr/bin/python3 (python3-cvxopt and python3-numpy from the Debian packages).

File format, one item per line, daily numbers with 17 significant digits:
  case NAME
  assets N
  rf R
  means m_1 ... m_N
  cov c_i1 ... c_iN                     (N lines, row by row)
  return TARGET STDDEV w_1 ... w_N      (at a turning point or inside a stretch)
  stddev TARGET RETURN w_1 ... w_N
  end
"""
import os
import sys

import numpy as np
from cvxopt import matrix, solvers

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact_reference as ref  # noqa: E402,F401  (sets cvxopt's tolerances)
import make_exact_fixtures as problems  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "exact", "targets.txt")
FRACTIONS = [0.25, 0.5, 0.8]


def qp_at_return(mu, S, r):
    n = len(mu)
    A = np.vstack([mu, np.ones(n)])
    sol = solvers.qp(matrix(S), matrix(np.zeros(n)), matrix(-np.eye(n)), matrix(np.zeros(n)),
                     matrix(A), matrix([float(r), 1.0]))
    x = np.array(sol["x"]).ravel()
    return x > 1e-6 * x.max()


def affine(mu, S, free):
    """p, q and the multipliers' p, q of the KKT solution on the set `free`, as functions of r."""
    n = len(mu)
    F = np.flatnonzero(free)
    k = len(F)
    A = np.vstack([mu, np.ones(n)])
    K = np.zeros((k + 2, k + 2))
    K[:k, :k] = S[np.ix_(F, F)]
    K[:k, k:] = -A[:, F].T
    K[k:, :k] = A[:, F]
    parts = []
    for rhs_r, rhs_1 in ((0.0, 1.0), (1.0, 0.0)):
        sol = np.linalg.solve(K, np.concatenate([np.zeros(k), [rhs_r, rhs_1]]))
        x = np.zeros(n)
        x[F] = sol[:k]
        eta = S @ x - A.T @ sol[k:]
        parts.append((x, eta))
    return parts  # (p, eta_p), (q, eta_q)


def stretch(mu, S, free, r0):
    """The returns [lo, hi] around r0 over which the set `free` stays optimal."""
    free = free.copy()
    for _ in range(4 * len(mu) + 10):  # the polish: fix the set until it is optimal at r0
        (p, ep), (q, eq) = affine(mu, S, free)
        w, eta = p + r0 * q, ep + r0 * eq
        scale = max(np.abs(S @ w).max(), 1e-300)
        negative = np.flatnonzero(free & (w < 0))
        violated = np.flatnonzero(~free & (eta < -1e-13 * scale))
        if len(negative):
            free[negative[np.argmin(w[negative])]] = False
        elif len(violated):
            free[violated[np.argmin(eta[violated])]] = True
        else:
            break
    lo, hi = -np.inf, np.inf
    for value, slope in [(p[j], q[j]) for j in np.flatnonzero(free)] + \
                        [(ep[j], eq[j]) for j in np.flatnonzero(~free)]:
        # value + r slope >= 0
        if slope > 0:
            lo = max(lo, -value / slope)
        elif slope < 0:
            hi = min(hi, -value / slope)
    assert lo <= r0 + 1e-12 and r0 <= hi + 1e-12, (lo, r0, hi)
    return lo, hi, p, q


def line(*items):
    return " ".join(item if isinstance(item, str) else repr(float(item)) for item in items) + "\n"


def main():
    with open(OUT, "w") as out:
        out.write("# Written by tools/make_frontier_fixtures.py: cvxopt's active sets, solved exactly.\n")
        for name, mu, S, rf in problems.cases():
            n = len(mu)
            out.write("case " + name + "\n")
            out.write("assets %d\n" % n)
            out.write(line("rf", rf))
            out.write(line("means", *mu))
            for i in range(n):
                out.write(line("cov", *S[i]))
            rmin = float(mu @ ref.min_variance(mu, S))
            rmax = float(mu.max())
            stretches = []
            for r in np.linspace(rmin, rmax, 401)[1:-1]:
                if any(lo < r < hi for lo, hi, _, _ in stretches):
                    continue
                lo, hi, p, q = stretch(mu, S, qp_at_return(mu, S, r), r)
                stretches.append((max(lo, rmin), min(hi, rmax), p, q))
            stretches.sort(key=lambda s: s[0])
            for a, b in zip(stretches, stretches[1:]):
                assert abs(a[1] - b[0]) <= 1e-12 * rmax, "a stretch was missed"
            for i, (lo, hi, p, q) in enumerate(stretches):
                def weights(r):
                    return np.maximum(p + r * q, 0.0)

                def sd(r):
                    w = weights(r)
                    return float(np.sqrt(w @ S @ w))

                returns = [lo + f * (hi - lo) for f in FRACTIONS] + [hi]
                if i == 0:
                    returns.insert(0, lo)
                for r in returns:
                    out.write(line("return", r, sd(r), *weights(r)))
                # var(r) = a r^2 + b r + c on this stretch
                a = q @ S @ q
                b = 2 * p @ S @ q
                c = p @ S @ p
                s_lo, s_hi = sd(lo), sd(hi)
                for f in FRACTIONS:
                    s = s_lo + f * (s_hi - s_lo)
                    r = (-b + np.sqrt(b * b - 4 * a * (c - s * s))) / (2 * a)
                    assert lo - 1e-12 <= r <= hi + 1e-12
                    out.write(line("stddev", s, mu @ weights(r), *weights(r)))
                out.write(line("stddev", s_hi, hi, *weights(hi)))
            out.write("end\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
