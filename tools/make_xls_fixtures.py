#!/usr/bin/python3
"""Writes the Excel 97-2003 test workbooks under tests/fixtures/xls/.

Two writers, so that the reader sees more than one way of laying out the records:
  - python3-xlwt: RK and MULRK numbers, shared strings split over CONTINUE records, hidden and
    very hidden sheets, a 1904 date system, logical and error cells;
  - LibreOffice (soffice, from a flat OpenDocument spreadsheet written here): formulas with
    their stored results (number, text, logical, error, empty text), date formats of its own.

Run with /usr/bin/python3 from the repository root: /usr/bin/python3 tools/make_xls_fixtures.py
"""
import datetime as dt
import os
import sys

import xlwt
from xml.sax.saxutils import escape

import fods

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fixtures", "xls")

# Longer than one record (8224 bytes), so that the shared-string table goes on in CONTINUE
# records; the second one is 16-bit text and breaks inside its characters.
LONG_ASCII = "".join(chr(ord("a") + i % 26) for i in range(9000))
LONG_WIDE = "Ωmega-" * 1500 + "end"


def xlwt_mixed(path):
    wb = xlwt.Workbook(encoding="utf-8")
    builtin_date = xlwt.easyxf(num_format_str="M/D/YY")  # built-in format 14
    custom_date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    fancy_blank = xlwt.easyxf("pattern: pattern solid, fore_colour yellow")

    ws = wb.add_sheet("Prices")
    header = ["Date", "Custom date", "A", 2020, None, "Note", "Flag", "Err"]
    for c, h in enumerate(header):
        if h is not None:
            ws.write(0, c, h)
    start = dt.date(2021, 1, 4)
    rows = [
        # A (integers: RK, runs of them: MULRK), 2020 (1.5: RK float, 0.25, 123456.789: NUMBER)
        (10, 1.5, 7, "n/a", True, 0x07),  # #DIV/0!
        (11, 0.25, 8, "Zürich €", False, 0x2A),  # #N/A
        (12, 123456.789, -3, "3.5", None, None),
    ]
    for r, (a, b, f, note, flag, err) in enumerate(rows, start=1):
        day = start + dt.timedelta(days=r - 1)
        ws.write(r, 0, day, builtin_date)
        ws.write(r, 1, day, custom_date)
        ws.write(r, 2, a)
        ws.write(r, 3, b)
        ws.write(r, 4, f)
        ws.write(r, 5, note)
        if flag is not None:
            ws.write(r, 6, flag)
        if err is not None:
            ws.row(r).set_cell_error(7, err)
    # Formatting only: styled blanks to the right and below do not widen the used area.
    ws.write(1, 12, "", fancy_blank)
    ws.write(9, 2, "", fancy_blank)
    ws.write(9, 3, "", fancy_blank)

    ws = wb.add_sheet("My prices")
    ws.write(0, 0, "Date")
    ws.write(0, 1, "X")
    for r in range(1, 4):
        ws.write(r, 0, 44000 + r)
        ws.write(r, 1, 100 + r)

    ws = wb.add_sheet("Hidden")
    ws.visibility = 1
    ws.write(0, 0, "hidden")

    ws = wb.add_sheet("Very hidden")
    ws.visibility = 2
    ws.write(0, 0, "very hidden")

    ws = wb.add_sheet("Long")
    ws.write(0, 0, "Text")
    ws.write(1, 0, LONG_ASCII)
    ws.write(2, 0, LONG_WIDE)
    for r in range(3, 40):
        ws.write(r, 0, "after %d" % r)
    wb.save(path)


def xlwt_date1904(path):
    wb = xlwt.Workbook()
    wb.dates_1904 = True
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    ws = wb.add_sheet("Sheet1")
    ws.write(0, 0, "Date")
    ws.write(0, 1, "P")
    ws.write(1, 0, dt.date(2020, 1, 1), date)
    ws.write(1, 1, 1.25)
    ws.write(2, 0, dt.date(2020, 1, 2), date)
    ws.write(2, 1, 1.5)
    wb.save(path)


STYLES = fods.iso_date_style("Niso", "ceDate") + """ <style:style style:name="taHidden" style:family="table">
  <style:table-properties table:display="false"/>
 </style:style>
"""


def cell(value=None, formula=None, text=None, date=None):
    attrs = []
    if formula is not None:
        attrs.append('table:formula="of:%s"' % escape(formula, {'"': "&quot;"}))
    if date is not None:
        attrs.append('table:style-name="ceDate" office:value-type="date" office:date-value="%s"' % date)
        return "<table:table-cell %s/>" % " ".join(attrs)
    if text is not None:
        attrs.append('office:value-type="string"')
        return "<table:table-cell %s><text:p>%s</text:p></table:table-cell>" % (" ".join(attrs), text)
    if value is not None:
        attrs.append('office:value-type="float" office:value="%r"' % value)
    return "<table:table-cell %s/>" % " ".join(attrs)


def row(*cells):
    return "<table:table-row>%s</table:table-row>\n" % "".join(cells)


def lo_formulas_fods():
    out = []
    out.append('<table:table table:name="Data">\n')
    out.append(row(cell(text="Date"), cell(text="Price"), cell(text="Double"), cell(text="Level"),
                   cell(text="Dear"), cell(text="Ratio"), cell(text="Blank"), cell(text="Joined")))
    prices = [99.5, 101.25, 100]
    for i, p in enumerate(prices):
        r = i + 2
        out.append(row(
            cell(date="2022-03-%02d" % (i + 1)),
            cell(value=p),
            cell(formula="[.B%d]*2" % r),
            cell(formula='IF([.B%d]>100;"high";"low")' % r),
            cell(formula="[.B%d]>100" % r),
            cell(formula="1/([.B%d]-100)" % r),
            cell(formula='""'),
            cell(formula='"p="&[.B%d]' % r),
        ))
    out.append("</table:table>\n")
    out.append('<table:table table:name="Second sheet">\n')
    out.append(row(cell(text="Long"), cell(value=1)))
    out.append(row(cell(text=LONG_WIDE), cell(value=2)))
    out.append("</table:table>\n")
    out.append('<table:table table:name="Hidden one" table:style-name="taHidden">\n')
    out.append(row(cell(text="secret")))
    out.append("</table:table>\n")
    return fods.document(STYLES, "".join(out))


def main():
    os.makedirs(OUT, exist_ok=True)
    xlwt_mixed(os.path.join(OUT, "xlwt_mixed.xls"))
    xlwt_date1904(os.path.join(OUT, "xlwt_date1904.xls"))
    fods.write_converted(lo_formulas_fods(), os.path.join(OUT, "lo_formulas.xls"), "xls:MS Excel 97")
    for name in sorted(os.listdir(OUT)):
        print(name, os.path.getsize(os.path.join(OUT, name)))


if __name__ == "__main__":
    sys.exit(main())
