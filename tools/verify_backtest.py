#!/usr/bin/python3
"""Checks `pelmora-cli backtest` against an independent computation in numpy.

Writes a text table of daily prices (8 assets, 1,100 business days from a three-factor model)
into a temporary folder and, for each of a few settings (buy and hold; quarterly with a rolling
one-year window; monthly with an expanding window; yearly with a rolling two-year window),
  - runs `pelmora-cli backtest` and reads its dates, values, weights and figures,
  - repeats the backtest from the prices alone: the rebalancing dates from the calendar, the
    statistics of each window with numpy (means and sample variances of each asset's returns,
    covariances over the pairs' common returns with the divisor m), the maximum-Sharpe and
    minimum-variance weights from cvxopt's QP solver polished by an exact KKT solve
    (tools/exact_reference.py, no critical line algorithm), and the value series by buy and hold
    between rebalancing dates,
and prints the largest differences. It exits with 1 when a value differs by more than 1e-9.

  tools/verify_backtest.py [--cli build/pelmora-cli] [--keep DIR]

Run it with /usr/bin/python3 (python3-cvxopt, python3-numpy) after building.
"""
import argparse
import calendar
import datetime
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact_reference as ref  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOAL = 1e-9
ASSETS, OBSERVATIONS = 8, 1100
RISK_FREE, DAYS = 2.0, 252
SETTINGS = [
    ("buy and hold", ["--rebalance", "none"], "none", None),
    ("quarterly, rolling 1 year", ["--rebalance", "quarterly", "--window", "rolling:1"], "quarterly", 12),
    ("monthly, expanding", ["--rebalance", "monthly", "--window", "expanding"], "monthly", None),
    ("yearly, rolling 2 years", ["--rebalance", "yearly", "--window", "rolling:2",
                                 "--estimate", "2018-01-02..2019-06-28", "--test", "2019-07-01..2022-03-15"],
     "yearly", 24),
]


def business_days(count):
    day = datetime.date(2018, 1, 2)
    days = []
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day)
        day += datetime.timedelta(days=1)
    return days


def write_prices(path, seed):
    rng = np.random.RandomState(seed)
    market = 0.3 + 1.2 * rng.rand(ASSETS)
    sector = 0.6 * rng.randn(ASSETS)
    specific = 0.004 + 0.012 * rng.rand(ASSETS)
    drift = 1e-4 + 6e-4 * rng.rand(ASSETS)
    factors = rng.randn(OBSERVATIONS - 1, 2) * np.array([0.009, 0.006])
    returns = drift + np.outer(factors[:, 0], market) + np.outer(factors[:, 1], sector) \
        + rng.randn(OBSERVATIONS - 1, ASSETS) * specific
    prices = 100.0 * np.vstack([np.ones(ASSETS), np.cumprod(1.0 + returns, axis=0)])
    days = business_days(OBSERVATIONS)
    with open(path, "w") as f:
        f.write("Date," + ",".join("Asset %d" % (j + 1) for j in range(ASSETS)) + "\n")
        for t, day in enumerate(days):
            f.write(day.isoformat() + "," + ",".join(repr(float(p)) for p in prices[t]) + "\n")
    return days, prices


def statistics(P):
    """Means and covariances of the prices' simple returns, as an import computes them."""
    R = P[1:] / P[:-1] - 1.0
    n = R.shape[1]
    mu = np.nanmean(R, axis=0)
    S = np.empty((n, n))
    for j in range(n):
        S[j, j] = np.nanvar(R[:, j], ddof=1)
        for k in range(j):
            both = ~np.isnan(R[:, j]) & ~np.isnan(R[:, k])
            x, y = R[both, j], R[both, k]
            S[j, k] = S[k, j] = np.sum((x - x.mean()) * (y - y.mean())) / len(x)
    return mu, S


def period(day, rule):
    return {"monthly": (day.year, day.month), "quarterly": (day.year, (day.month - 1) // 3),
            "yearly": day.year}[rule]


def months_before(day, months):
    index = day.year * 12 + day.month - 1 - months
    year, month = divmod(index, 12)
    return datetime.date(year, month + 1, min(day.day, calendar.monthrange(year, month + 1)[1]))


def independent(days, prices, estimate, test, rule, rolling_months):
    rf = (1.0 + RISK_FREE / 100.0) ** (1.0 / DAYS) - 1.0
    rows = [t for t, d in enumerate(days) if test[0] <= d <= test[1]]
    first, last = rows[0], rows[-1]
    purchase = first - 1
    est = [t for t, d in enumerate(days) if estimate[0] <= d <= estimate[1]]
    rebalancing = [] if rule == "none" else [
        t for t in range(first, last) if period(days[t], rule) != period(days[t + 1], rule)]

    def weights(a, b):
        mu, S = statistics(prices[a:b + 1])
        return {"max-sharpe": ref.max_sharpe(mu, S, rf), "min-variance": ref.min_variance(mu, S),
                "equal-weight": np.full(ASSETS, 1.0 / ASSETS)}

    targets = {purchase: weights(est[0], est[-1])}
    for t in rebalancing:
        start = est[0] if rolling_months is None else next(
            s for s, d in enumerate(days) if d >= months_before(days[t], rolling_months))
        targets[t] = weights(start, t)
    values = {}
    for name in ("max-sharpe", "min-variance", "equal-weight"):
        holdings = targets[purchase][name].copy()
        series = [1.0]
        for t in range(purchase + 1, last + 1):
            holdings = holdings * (prices[t] / prices[t - 1])
            series.append(holdings.sum())
            if t in targets:
                holdings = series[-1] * targets[t][name]
        values[name] = np.array(series)
    return [days[purchase]] + [days[t] for t in range(first, last + 1)], values, targets, rebalancing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "pelmora-cli"))
    parser.add_argument("--keep", help="write the price table into this folder and keep it")
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix="pelmora-verify-backtest-")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "backtest-prices.csv")
    days, prices = write_prices(path, 2024)
    split = (2 * OBSERVATIONS + 2) // 3

    print("%-28s %6s %10s %12s %12s %12s" % ("setting", "dates", "estimations", "max |dV|", "max |dw|",
                                             "max |dfig|"))
    worst_values = 0.0
    try:
        for title, options, rule, rolling in SETTINGS:
            cmd = [args.cli, "backtest", path, "--risk-free", str(RISK_FREE), "--days", str(DAYS), *options]
            result = subprocess.run(cmd, capture_output=True, text=True)
            if result.returncode != 0:
                raise RuntimeError("%s: %s" % (" ".join(cmd), result.stderr.strip()))
            out = json.loads(result.stdout)
            if "--estimate" in options:
                iso = options[options.index("--estimate") + 1].split("..")
                estimate = tuple(datetime.date.fromisoformat(x) for x in iso)
                iso = options[options.index("--test") + 1].split("..")
                test = tuple(datetime.date.fromisoformat(x) for x in iso)
            else:
                estimate = (days[0], days[split - 1])
                test = (days[split], days[-1])
            dates, values, targets, rebalancing = independent(days, prices, estimate, test, rule, rolling)
            if out["dates"] != [d.isoformat() for d in dates]:
                raise RuntimeError("%s: the dates differ" % title)
            d_values = d_weights = d_figures = 0.0
            for p in out["portfolios"]:
                name = p["name"]
                mine = values[name]
                d_values = max(d_values, float(np.max(np.abs(np.array(p["values"]) - mine))))
                expected_dates = [dates[0].isoformat()] + [days[t].isoformat() for t in rebalancing]
                if [r["date"] for r in p["rebalances"]] != expected_dates:
                    raise RuntimeError("%s, %s: the rebalancing dates differ" % (title, name))
                for r, t in zip(p["rebalances"], sorted(targets)):
                    d_weights = max(d_weights, float(np.max(np.abs(np.array(r["weights"]) - targets[t][name]))))
                rets = mine[1:] / mine[:-1] - 1.0
                n = len(rets)
                rf = (1.0 + RISK_FREE / 100.0) ** (1.0 / DAYS) - 1.0
                figures = {
                    "annualReturn": mine[-1] ** (DAYS / n) - 1.0,
                    "annualVolatility": np.std(rets, ddof=1) * np.sqrt(DAYS),
                    "sharpe": (rets.mean() - rf) / np.std(rets, ddof=1) * np.sqrt(DAYS),
                    "maxDrawdown": float(np.max(1.0 - mine / np.maximum.accumulate(mine))),
                }
                for key, value in figures.items():
                    d_figures = max(d_figures, abs(p[key] - value))
            print("%-28s %6d %10d %12.1e %12.1e %12.1e" % (title, len(dates), len(rebalancing) + 1, d_values,
                                                          d_weights, d_figures))
            worst_values = max(worst_values, d_values)
    finally:
        if not args.keep:
            os.remove(path)
            os.rmdir(folder)
    print("largest difference in the value series %.1e (goal %.0e): %s" % (
        worst_values, GOAL, "met" if worst_values <= GOAL else "MISSED"))
    return 0 if worst_values <= GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
