#!/usr/bin/python3
"""Writes the OpenDocument spreadsheet and text-table fixtures that the readers' tests read.

  tests/fixtures/ods/libreoffice.ods     LibreOffice Calc, converted from a flat OpenDocument file
                                         it calculates (FODS below): value types, repeated rows
                                         and columns, merged (covered) cells, comments, texts of
                                         several paragraphs and runs of spaces, a hidden table,
                                         a styled cell far beyond the data
  tests/fixtures/csv/lo_comma.csv        LibreOffice's export of the price table PRICES with
                                         commas, every text quoted, dates as yyyy-mm-dd
  tests/fixtures/csv/lo_semicolon.csv    the same with semicolons, German number and date
                                         formats as shown (1.234,50 and 02.01.2024)
  tests/fixtures/csv/download.csv        the common download layout Date,Open,High,Low,Close,
                                         Adj Close,Volume, written here
  tests/fixtures/import/*.ods            LibreOffice's conversion of the import workbooks
                                         (tools/make_import_fixtures.py writes them first)

Run with /usr/bin/python3 (libreoffice-calc-nogui from the Debian packages).
"""
import os
import sys

import fods

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")

STYLES = fods.iso_date_style("N1", "ce1") + """  <number:date-style style:name="N2" number:language="de" number:country="DE">
   <number:day number:style="long"/><number:text>.</number:text>
   <number:month number:style="long"/><number:text>.</number:text>
   <number:year number:style="long"/>
  </number:date-style>
  <number:number-style style:name="N3" number:language="de" number:country="DE">
   <number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>
  </number:number-style>
  <number:time-style style:name="N4">
   <number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/>
  </number:time-style>
  <number:percentage-style style:name="N5">
   <number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text>
  </number:percentage-style>
  <style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="ce3" style:family="table-cell" style:data-style-name="N3"/>
  <style:style style:name="ce4" style:family="table-cell" style:data-style-name="N4"/>
  <style:style style:name="ce5" style:family="table-cell" style:data-style-name="N5"/>
  <style:style style:name="ce9" style:family="table-cell"><style:table-cell-properties fo:background-color="#ffff00"/></style:style>
  <style:style style:name="ta1" style:family="table"><style:table-properties table:display="true"/></style:style>
  <style:style style:name="ta2" style:family="table"><style:table-properties table:display="false"/></style:style>
"""


def text(value, extra=""):
    return '<table:table-cell office:value-type="string"%s><text:p>%s</text:p></table:table-cell>' % (extra, value)


def num(value, extra=""):
    return '<table:table-cell office:value-type="float" office:value="%s"%s/>' % (value, extra)


def date(value, style="ce1"):
    return ('<table:table-cell table:style-name="%s" office:value-type="date" office:date-value="%s"/>'
            % (style, value))


def formula(f):
    return '<table:table-cell table:formula="of:=%s"/>' % f


def row(cells, extra=""):
    return "<table:table-row%s>%s</table:table-row>" % (extra, "".join(cells))


def table(name, rows, style="ta1"):
    return '<table:table table:name="%s" table:style-name="%s">%s</table:table>' % (name, style, "\n".join(rows))


# The reader's fixture: one table per theme.
def reader_tables():
    prices = table("Prices", [
        row([text("Date"), text("Alpha"), num(2020), "<table:table-cell/>", text("Beta Corp"), text("Stamp")]),
        row([date("2021-01-04"), num(101.5), num(1), num(7), text("n/a"),
             '<table:table-cell table:style-name="ce4" office:value-type="time" office:time-value="PT18H00M00S"/>']),
        # A comment on B3 is no part of its value; D3 is a percentage, E3 a logical value.
        row([date("2021-01-05"),
             '<table:table-cell office:value-type="float" office:value="102.25"><office:annotation>'
             '<dc:creator>Tester</dc:creator><text:p>a note</text:p></office:annotation>'
             '<text:p>102.25</text:p></table:table-cell>',
             num(2), '<table:table-cell table:style-name="ce5" office:value-type="percentage" office:value="0.125"/>',
             '<table:table-cell office:value-type="boolean" office:boolean-value="true"/>',
             '<table:table-cell office:value-type="date" office:date-value="2021-01-05T06:00:00"/>']),
        row([date("2021-01-06"), num(100), num(3), "<table:table-cell/>", formula("1/0"), formula('&quot;x&quot;&amp;&quot;y&quot;')]),
        row(["<table:table-cell/>", formula("[.B2]+[.B3]"),
             '<table:table-cell office:value-type="currency" office:currency="EUR" office:value="9.99"/>']),
        # Formatting far beyond the data does not count.
        row(['<table:table-cell table:style-name="ce9" table:number-columns-repeated="3"/>'],
            ' table:number-rows-repeated="5"'),
        row(['<table:table-cell table:number-columns-repeated="9"/>', '<table:table-cell table:style-name="ce9"/>']),
    ])
    repeated = table("Repeated", [
        row([text("Date"), text("A"), text("B"), text("C")]),
        # Three equal rows, each with a value repeated over two columns.
        row([date("2022-03-01"), num(5, ' table:number-columns-repeated="2"'), num(9)], ' table:number-rows-repeated="3"'),
        row(['<table:table-cell table:number-columns-repeated="4"/>'], ' table:number-rows-repeated="2"'),
        row([date("2022-03-04"), num(6), num(7), num(8)]),
    ])
    merged = table("Merged", [
        row([text("Date"), text("Wide", ' table:number-columns-spanned="2" table:number-rows-spanned="1"'),
             "<table:table-cell/>", text("Last")]),
        row([date("2022-01-03"), num(1), num(2), num(3)]),
        row([date("2022-01-04"), num(4, ' table:number-columns-spanned="2" table:number-rows-spanned="2"'),
             "<table:covered-table-cell/>", num(6)]),
        row([date("2022-01-05"), "<table:covered-table-cell/>", "<table:covered-table-cell/>", num(9)]),
    ])
    texts = table("Texts", [
        row([text("Two<text:s/> spaces"), text("Tab<text:tab/>here"), text("Line</text:p><text:p>two"),
             text('<text:span text:style-name="T1">Fish</text:span> &amp; Chips'),
             text("caf\u00e9 <text:s text:c=\"3\"/>x")]),
        row([num(1), num(2), num(3), num(4), num(5)]),
    ])
    hidden = table("Hidden", [row([text("secret")]), row([num(1)])], style="ta2")
    return "\n".join([prices, repeated, merged, texts, hidden])


# The price table that LibreOffice exports as text: ISO dates for the comma file, German
# formats for the semicolon file.
PRICES = [("2024-01-02", 1234.5, 98.25), ("2024-01-03", 1240, 97.5), ("2024-01-04", 1238.75, 99),
          ("2024-01-05", 1251.125, 98.75), ("2024-01-08", 1249, 100.5)]


def price_table(date_style, number_style):
    extra = ' table:style-name="%s"' % number_style if number_style else ""
    rows = [row([text("Date"), text("Index, wide"), text('Fund "B"')])]
    for day, a, b in PRICES:
        rows.append(row([date(day, date_style), num(a, extra), num(b, extra)]))
    return table("Prices", rows)


def download_csv(path):
    """The layout of a price download: one security, its columns become the assets."""
    lines = ["Date,Open,High,Low,Close,Adj Close,Volume"]
    for i in range(8):
        o = 150 + i * 1.25
        lines.append("2023-06-%02d,%.2f,%.2f,%.2f,%.2f,%.6f,%d" % (12 + i, o, o + 2.5, o - 1.75, o + 0.5 * (i % 3),
                                                               (o + 0.5 * (i % 3)) * 0.98, 1000000 + 12345 * i))
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\n".join(lines) + "\n")


def main():
    fods.write_converted(fods.document(STYLES, reader_tables()), os.path.join(FIXTURES, "ods", "libreoffice.ods"), "ods")
    csv_dir = os.path.join(FIXTURES, "csv")
    # Filter options: separator, quote, UTF-8, first line, formats, language, quote all texts,
    # detect special numbers, save as shown.
    fods.write_converted(fods.document(STYLES, price_table("ce1", None)), os.path.join(csv_dir, "lo_comma.csv"),
                         'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true')
    fods.write_converted(fods.document(STYLES, price_table("ce2", "ce3")), os.path.join(csv_dir, "lo_semicolon.csv"),
                         'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true')
    download_csv(os.path.join(csv_dir, "download.csv"))
    import_dir = os.path.join(FIXTURES, "import")
    for stem in ("one_sheet", "edge_cases"):
        fods.convert(os.path.join(import_dir, stem + ".xlsx"), import_dir, "ods")
    return 0


if __name__ == "__main__":
    sys.exit(main())
