#!/usr/bin/python3
"""Writes the small workbooks that the import tests read (tests/fixtures/import/).

Each workbook exists as .xlsx and .xls, written by different programs so that the readers meet
more than one writer's habits:

  one_sheet.xlsx     XlsxWriter; a single worksheet "My prices" (a name with a blank):
                     Date, A, B over 10 rows
  one_sheet.xls      LibreOffice's conversion of one_sheet.xlsx
  edge_cases.xlsx    openpyxl; one worksheet per case (see EDGE_SHEETS)
  edge_cases.xls     xlwt; the same worksheets
  gaps.xlsx          openpyxl; one worksheet "Gaps" whose price columns have empty cells inside,
                     before the first price and after the last, and a typed 0 (see gap_sheets)
  gaps.xls           xlwt; the same worksheet
  gaps.ods           LibreOffice's conversion of gaps.xlsx
  gaps.csv           the same worksheet as a text table

Run it with /usr/bin/python3 (python3-openpyxl, python3-xlsxwriter, python3-xlwt and
LibreOffice from the Debian packages). The values follow closed formulas so that the tests can
recompute them (tests/core/import/test_import_workbooks.cpp).

  tools/make_import_fixtures.py                 rewrite tests/fixtures/import/
  tools/make_import_fixtures.py --bench DIR     write the benchmark workbooks into DIR
                                                (200 assets x 5,000 rows, .xlsx and .xls, the
                                                .ods LibreOffice makes of the .xlsx, and .csv)
"""
import argparse
import datetime
import math
import os
import sys

import openpyxl
import xlsxwriter
import xlwt

import fods

FIXED_TIME = datetime.datetime(2024, 1, 1, 12, 0, 0)
DATE_FORMAT = "yyyy-mm-dd"


def price_a(i):
    return 100 + i * 1.5 + (i % 3) * 0.25


def price_b(i):
    return 50 - i * 0.5 + (i % 2) * 0.75


def long_a(i):
    return round(100 + 10 * math.sin(i / 25.0) + i * 0.01, 4)


def long_b(i):
    return round(80 + 5 * math.cos(i / 40.0) - i * 0.005, 4)


def days(start, count):
    return [start + datetime.timedelta(days=k) for k in range(count)]


def prices_rows(count, a=price_a, b=price_b, start=datetime.date(2024, 1, 1)):
    return [[d, a(i), b(i)] for i, d in enumerate(days(start, count))]


# Each edge case: (worksheet name, rows including the header). None is an empty cell.
def edge_sheets():
    empty_cell = prices_rows(6)
    empty_cell[2][1] = None                       # A on the third data row
    not_a_number = prices_rows(6)
    not_a_number[3][2] = "n/a"                    # B on the fourth data row
    constant = [[d, 10, b] for d, _, b in prices_rows(8)]
    return [
        ("Prices", [["Date", "A", "B"]] + prices_rows(10)),
        ("Only dates", [["Date"]] + [[d] for d in days(datetime.date(2024, 1, 1), 5)]),
        ("One row", [["Date", "A", "B"]] + prices_rows(1)),
        ("Empty cell", [["Date", "A", "B"]] + empty_cell),
        ("Not a number", [["Date", "A", "B"]] + not_a_number),
        ("Constant", [["Date", "Flat", "B"]] + constant),
        ("Long", [["Date", "A", "B"]] + prices_rows(1500, long_a, long_b, datetime.date(2000, 1, 3))),
    ]


# Missing prices as downloads have them, one column each; None is an empty cell. A is the gap
# workbook 100, 101, (empty), 103, 104; Leading is listed late, Trailing ends early; Zero holds
# a 0 typed into the sheet, which stays a price of 0.
def gap_sheets():
    columns = [
        ("A", [100, 101, None, 103, 104]),
        ("Leading", [None, None, 50, 51, 52.5]),
        ("Trailing", [20, 21, 22.5, None, None]),
        ("Zero", [10, 11, 0, 12, 13]),
    ]
    rows = [["Date"] + [name for name, _ in columns]]
    for i, d in enumerate(days(datetime.date(2024, 1, 1), 5)):
        rows.append([d] + [values[i] for _, values in columns])
    return [("Gaps", rows)]


def cells(rows):
    """(row, column, value) of every non-empty cell, 0-based."""
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                yield r, c, value


def write_xlsxwriter(path, sheets, constant_memory=False):
    options = {"constant_memory": True} if constant_memory else {}
    book = xlsxwriter.Workbook(path, options)
    book.set_properties({"created": FIXED_TIME})
    date_format = book.add_format({"num_format": DATE_FORMAT})
    for name, rows in sheets:
        sheet = book.add_worksheet(name)
        for r, c, value in cells(rows):
            if isinstance(value, datetime.date):
                sheet.write_datetime(r, c, datetime.datetime.combine(value, datetime.time()), date_format)
            else:
                sheet.write(r, c, value)
    book.close()


def write_openpyxl(path, sheets):
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in sheets:
        sheet = book.create_sheet(name)
        for r, c, value in cells(rows):
            cell = sheet.cell(row=r + 1, column=c + 1, value=value)
            if isinstance(value, datetime.date):
                cell.number_format = DATE_FORMAT
    book.properties.created = FIXED_TIME
    book.properties.modified = FIXED_TIME
    book.save(path)


def write_xlwt(path, sheets):
    book = xlwt.Workbook()
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for name, rows in sheets:
        sheet = book.add_sheet(name)
        for r, c, value in cells(rows):
            if isinstance(value, datetime.date):
                sheet.write(r, c, value, date_style)
            else:
                sheet.write(r, c, value)
    book.save(path)


def make_fixtures(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    one = [("My prices", [["Date", "A", "B"]] + prices_rows(10))]
    write_xlsxwriter(os.path.join(out_dir, "one_sheet.xlsx"), one)
    fods.convert(os.path.join(out_dir, "one_sheet.xlsx"), out_dir, "xls")
    write_openpyxl(os.path.join(out_dir, "edge_cases.xlsx"), edge_sheets())
    write_xlwt(os.path.join(out_dir, "edge_cases.xls"), edge_sheets())
    make_gap_fixtures(out_dir)


def make_gap_fixtures(out_dir):
    write_openpyxl(os.path.join(out_dir, "gaps.xlsx"), gap_sheets())
    write_xlwt(os.path.join(out_dir, "gaps.xls"), gap_sheets())
    fods.convert(os.path.join(out_dir, "gaps.xlsx"), out_dir, "ods")
    write_csv(os.path.join(out_dir, "gaps.csv"), gap_sheets())


def bench_sheet(assets, rows):
    """A random walk per asset, deterministic without a random generator."""
    header = ["Date"] + ["Asset %d" % (k + 1) for k in range(assets)]
    data = []
    start = datetime.date(2000, 1, 3)
    for i in range(rows):
        row = [start + datetime.timedelta(days=i)]
        for k in range(assets):
            row.append(round(100 + 20 * math.sin(i * (0.011 + k * 0.0003) + k) + (i * (k + 1) % 17) * 0.05, 4))
        data.append(row)
    return [("Prices", [header] + data)]


def write_csv(path, sheets):
    """The one sheet as a text table: ISO dates, numbers as Python writes them, empty cells empty."""

    def text(v):
        if v is None:
            return ""
        return v.isoformat() if isinstance(v, datetime.date) else str(v)

    _, rows = sheets[0]
    with open(path, "w", encoding="utf-8", newline="") as f:
        for row in rows:
            f.write(",".join(text(v) for v in row) + "\n")


def make_bench(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    sheets = bench_sheet(200, 5000)
    write_xlsxwriter(os.path.join(out_dir, "bench_200x5000.xlsx"), sheets, constant_memory=True)
    write_xlwt(os.path.join(out_dir, "bench_200x5000.xls"), sheets)
    write_csv(os.path.join(out_dir, "bench_200x5000.csv"), sheets)
    fods.convert(os.path.join(out_dir, "bench_200x5000.xlsx"), out_dir, "ods")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", metavar="DIR", help="write the benchmark workbooks into DIR")
    args = parser.parse_args()
    if args.bench:
        make_bench(args.bench)
    else:
        here = os.path.dirname(os.path.abspath(__file__))
        make_fixtures(os.path.join(here, "..", "tests", "fixtures", "import"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
