"""An independent long-only mean-variance solver, to check Pelmora's exact frontier against.

Used by tools/make_exact_fixtures.py and tools/verify_exact.py; run them with /usr/bin/python3
(Debian's python3-cvxopt and python3-numpy).

Every problem here is   minimise x'Sx/2 - c'x   subject to   a'x = b,  x >= 0.
cvxopt's interior-point QP solver finds it to about 1e-8. Its answer is then polished: the assets
it holds are taken as the active set, and the optimality (KKT) conditions are solved exactly on
that set with numpy,
    S_FF x_F - g a_F = c_F,   a_F'x_F = b,
then checked: a held weight below zero leaves the set, an asset left out whose multiplier
eta = (Sx - c - g a)_j is below zero joins it, and the system is solved again. What comes out is
exact to rounding and owes nothing to Pelmora's critical line code: no path, no updates, one
dense solve per candidate set.
"""
import numpy as np
from cvxopt import matrix, solvers

solvers.options["show_progress"] = False
solvers.options["abstol"] = 1e-12
solvers.options["reltol"] = 1e-12
solvers.options["feastol"] = 1e-12
solvers.options["maxiters"] = 200


def _cvxopt(S, c, a, b):
    n = len(c)
    sol = solvers.qp(matrix(S), matrix(-c), matrix(-np.eye(n)), matrix(np.zeros(n)),
                     matrix(a.reshape(1, -1)), matrix([float(b)]))
    return np.array(sol["x"]).ravel()


def _polish(S, c, a, b, x0):
    n = len(c)
    free = x0 > 1e-6 * x0.max()
    for _ in range(4 * n + 10):
        F = np.flatnonzero(free)
        k = len(F)
        K = np.zeros((k + 1, k + 1))
        K[:k, :k] = S[np.ix_(F, F)]
        K[:k, k] = -a[F]
        K[k, :k] = a[F]
        solution = np.linalg.solve(K, np.concatenate([c[F], [b]]))
        x = np.zeros(n)
        x[F] = solution[:k]
        g = solution[k]
        eta = S @ x - c - g * a
        scale = max(np.abs(S @ x).max(), np.abs(c).max(), abs(g) * np.abs(a).max(), 1e-300)
        negative = F[x[F] < 0]
        violated = np.flatnonzero(~free & (eta < -1e-13 * scale))
        if len(negative) == 0 and len(violated) == 0:
            return x
        if len(negative):
            free[negative[np.argmin(x[negative])]] = False
        else:
            free[violated[np.argmin(eta[violated])]] = True
    raise RuntimeError("the active set did not settle")


def solve(S, c, a, b):
    S = np.asarray(S, dtype=float)
    c = np.asarray(c, dtype=float)
    a = np.asarray(a, dtype=float)
    return _polish(S, c, a, b, _cvxopt(S, c, a, b))


def min_variance(mu, S):
    """The long-only portfolio of least variance."""
    n = len(mu)
    return solve(S, np.zeros(n), np.ones(n), 1.0)


def frontier_point(mu, S, lam):
    """The long-only portfolio that minimises w'Sw/2 - lam mu'w."""
    n = len(mu)
    return solve(S, lam * np.asarray(mu, dtype=float), np.ones(n), 1.0)


def max_sharpe(mu, S, rf):
    """The long-only portfolio of highest (mu'w - rf) / sqrt(w'Sw), for max(mu) > rf: the
    least-variance y >= 0 with (mu - rf)'y = 1, scaled to sum 1."""
    n = len(mu)
    y = solve(S, np.zeros(n), np.asarray(mu, dtype=float) - rf, 1.0)
    return y / y.sum()


def stats(mu, S, w, rf=0.0):
    """Return, standard deviation and Sharpe ratio of the weights w."""
    ret = float(np.dot(mu, w))
    sd = float(np.sqrt(w @ S @ w))
    return ret, sd, (ret - rf) / sd if sd > 0 else float("nan")


def solve_limited(S, c, lo, hi, group, bounds):
    """minimise x'Sx/2 - c'x subject to sum(x) = 1, lo <= x <= hi and, for each group g (group[i]
    is the group of asset i or -1), bounds[g][0] <= sum of its members <= bounds[g][1].

    cvxopt's answer gives the sides: an asset within 1e-7 of a limit sits at it, a group within
    1e-7 of a limit holds its sum there. The equations of that face are then solved exactly (least
    squares, so that a budget row that follows from the group rows does no harm); a free weight
    beyond its limit goes to it, a group sum beyond its limit is held there, an asset at a limit
    whose multiplier has the wrong sign is freed, and the face is solved again, until it settles."""
    S = np.asarray(S, dtype=float)
    c = np.asarray(c, dtype=float)
    lo = np.asarray(lo, dtype=float)
    hi = np.asarray(hi, dtype=float)
    group = np.asarray(group)
    n = len(c)
    G = [-np.eye(n), np.eye(n)]
    h = [-lo, hi]
    for g, (gmin, gmax) in enumerate(bounds):
        member = (group == g).astype(float)
        G += [-member.reshape(1, -1), member.reshape(1, -1)]
        h += [np.array([-gmin]), np.array([gmax])]
    sol = solvers.qp(matrix(S), matrix(-c), matrix(np.vstack(G)), matrix(np.concatenate(h)),
                     matrix(np.ones((1, n))), matrix([1.0]))
    x0 = np.array(sol["x"]).ravel()
    tol = 1e-7
    side = np.zeros(n, dtype=int)  # -1 at the lower limit, +1 at the upper, 0 free
    side[x0 - lo < tol] = -1
    side[(hi - x0 < tol) & (side == 0)] = 1
    rows, rhs = [np.ones(n)], [1.0]
    for g, (gmin, gmax) in enumerate(bounds):
        member = (group == g).astype(float)
        s = member @ x0
        if s - gmin < tol or gmax - s < tol:
            rows.append(member)
            rhs.append(gmin if s - gmin < tol else gmax)
    A = np.array(rows)
    for _ in range(4 * n + 10):
        fixed = side != 0
        value = np.where(side < 0, lo, hi)
        F = np.flatnonzero(~fixed)
        b = np.array(rhs) - A[:, fixed] @ value[fixed]
        k, m = len(F), len(rows)
        K = np.zeros((k + m, k + m))
        K[:k, :k] = S[np.ix_(F, F)]
        K[:k, k:] = -A[:, F].T
        K[k:, :k] = A[:, F]
        top = c[F] - S[np.ix_(F, np.flatnonzero(fixed))] @ value[fixed]
        solution = np.linalg.lstsq(K, np.concatenate([top, b]), rcond=None)[0]
        x = np.where(fixed, value, 0.0)
        x[F] = solution[:k]
        eta = S @ x - c - A.T @ solution[k:]
        scale = max(np.abs(S @ x).max(), np.abs(c).max(), 1e-300)
        below = F[x[F] < lo[F] - 1e-13]
        above = F[x[F] > hi[F] + 1e-13]
        wrong = np.flatnonzero((((side < 0) & (eta < -1e-12 * scale)) | ((side > 0) & (eta > 1e-12 * scale)))
                               & (lo < hi))
        # A group whose sum a freed asset pushed beyond a limit holds it there.
        broken = [(g, gmin if sum_g < gmin else gmax) for g, (gmin, gmax) in enumerate(bounds)
                  for sum_g in [float((group == g).astype(float) @ x)]
                  if (sum_g < gmin - 1e-13 or sum_g > gmax + 1e-13)]
        if broken:
            g, limit = broken[0]
            rows.append((group == g).astype(float))
            rhs.append(limit)
            A = np.array(rows)
        elif len(below):
            side[below[np.argmin(x[below] - lo[below])]] = -1
        elif len(above):
            side[above[np.argmax(x[above] - hi[above])]] = 1
        elif len(wrong):
            side[wrong[np.argmax(np.abs(eta[wrong]))]] = 0
        else:
            break
    else:
        raise RuntimeError("the face of the limits did not settle")
    # Limits without an interior (group maxima that add up to 100 %) leave cvxopt less accurate;
    # the face solved exactly is the answer, cvxopt only the way to it.
    if np.abs(x - x0).max() > 0.05:
        raise RuntimeError("the face of the limits is far from cvxopt's answer: %g" % np.abs(x - x0).max())
    return x
