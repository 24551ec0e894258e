#!/usr/bin/python3
"""Writes the sample workbook examples/sample-prices.xlsx and its copy examples/sample-prices.xls.

The prices are synthetic: twelve invented assets in four sectors follow a correlated geometric
Brownian motion with one common market factor and one factor per sector, simulated over the
business days (Monday to Friday, no holidays) from 2 January 2019 to 29 December 2023, with a
fixed seed so that every run writes the same numbers. examples/README.md describes the model.

Run it with /usr/bin/python3; it needs python3-openpyxl and LibreOffice (for the .xls copy).
"""
import datetime
import math
import os
import random
import sys

import openpyxl
from openpyxl.styles import Font

import fods

SEED = 20190102
FIRST_DAY = datetime.date(2019, 1, 2)
LAST_DAY = datetime.date(2023, 12, 29)
DAYS_PER_YEAR = 252
CREATED = datetime.datetime(2024, 1, 2, 9, 0, 0)

# Sector: (loading on the market factor, loading on the sector factor).
SECTORS = {
    "Equities": (0.75, 0.40),
    "Bonds": (-0.10, 0.80),
    "Real estate": (0.55, 0.55),
    "Commodities": (0.30, 0.60),
}

# Asset: (name, sector, annual drift, annual volatility, first price). Invented names.
ASSETS = [
    ("Northwind Equity", "Equities", 0.085, 0.19, 54.20),
    ("Bluefin Growth", "Equities", 0.110, 0.27, 131.75),
    ("Cedar Value", "Equities", 0.070, 0.16, 38.90),
    ("Kestrel Tech", "Equities", 0.130, 0.32, 212.40),
    ("Harbor Bonds", "Bonds", 0.028, 0.055, 101.30),
    ("Meridian Treasuries", "Bonds", 0.020, 0.040, 98.65),
    ("Coastal Credit", "Bonds", 0.038, 0.075, 47.10),
    ("Granite Property", "Real estate", 0.062, 0.18, 27.35),
    ("Lakeside Realty", "Real estate", 0.055, 0.21, 64.80),
    ("Amberfield Commodities", "Commodities", 0.040, 0.22, 19.60),
    ("Silverleaf Metals", "Commodities", 0.045, 0.26, 23.15),
    ("Prairie Energy", "Commodities", 0.050, 0.30, 71.05),
]


def business_days(first, last):
    day = first
    while day <= last:
        if day.weekday() < 5:
            yield day
        day += datetime.timedelta(days=1)


def simulate():
    rng = random.Random(SEED)
    dt = 1.0 / DAYS_PER_YEAR
    days = list(business_days(FIRST_DAY, LAST_DAY))
    prices = [[first for _, _, _, _, first in ASSETS]]
    log_prices = [math.log(first) for _, _, _, _, first in ASSETS]
    for _ in days[1:]:
        market = rng.gauss(0.0, 1.0)
        sector = {name: rng.gauss(0.0, 1.0) for name in SECTORS}
        row = []
        for k, (_, sector_name, drift, vol, _) in enumerate(ASSETS):
            beta_m, beta_s = SECTORS[sector_name]
            own = rng.gauss(0.0, 1.0)
            shock = beta_m * market + beta_s * sector[sector_name] + math.sqrt(1 - beta_m**2 - beta_s**2) * own
            log_prices[k] += (drift - 0.5 * vol * vol) * dt + vol * math.sqrt(dt) * shock
            row.append(round(math.exp(log_prices[k]), 2))
        prices.append(row)
    return days, prices


def write_xlsx(path, days, prices):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Prices"
    sheet.append(["Date"] + [name for name, *_ in ASSETS])
    for cell in sheet[1]:
        cell.font = Font(bold=True)
    for day, row in zip(days, prices):
        sheet.append([day] + row)
    for (cell,) in sheet.iter_rows(min_row=2, min_col=1, max_col=1):
        cell.number_format = "yyyy-mm-dd"
    for row in sheet.iter_rows(min_row=2, min_col=2):
        for cell in row:
            cell.number_format = "0.00"
    sheet.column_dimensions["A"].width = 12
    for k in range(len(ASSETS)):
        sheet.column_dimensions[openpyxl.utils.get_column_letter(k + 2)].width = 22
    sheet.freeze_panes = "B2"
    book.properties.creator = "Pelmora sample generator"
    book.properties.created = CREATED
    book.properties.modified = CREATED
    book.save(path)


def main():
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    os.makedirs(out_dir, exist_ok=True)
    days, prices = simulate()
    xlsx = os.path.join(out_dir, "sample-prices.xlsx")
    write_xlsx(xlsx, days, prices)
    fods.convert(xlsx, out_dir, "xls")
    print("%d business days, %d assets" % (len(days), len(ASSETS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
