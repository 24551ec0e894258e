#!/usr/bin/python3
"""Writes the .xlsx test workbooks in tests/fixtures/xlsx/ with several writers.

Each writer has its own habits (shared or inline strings, date styles, formula results, date
systems, relationship targets), and the reader must cope with all of them:
  xlsxwriter.xlsx   XlsxWriter: shared strings, built-in and custom date formats, stored formula
                    results, a hidden sheet, a chart sheet, a sheet name with a blank
  openpyxl.xlsx     openpyxl: the 1904 date system, formulas without stored results
  libreoffice.xlsx  LibreOffice Calc, converted from a flat OpenDocument file it calculates
  handmade.xlsx     written here part by part: the quirks of less common writers (cells and rows
                    without references, absolute targets, date1904="true", rich text and phonetic
                    runs, inline strings, ISO dates, entities, prefixed elements, a huge declared
                    dimension, macro and dialog sheets)

Run with /usr/bin/python3 (python3-openpyxl, python3-xlsxwriter, libreoffice-calc).
"""
import datetime
import os
import sys
import zipfile

import fods

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "xlsx")


def make_xlsxwriter(path):
    import xlsxwriter

    wb = xlsxwriter.Workbook(path)
    builtin_date = wb.add_format({"num_format": 14})
    custom_datetime = wb.add_format({"num_format": "dd.mm.yyyy hh:mm"})
    styled = wb.add_format({"bg_color": "#FFFF00", "num_format": "0.00"})

    ws = wb.add_worksheet("Prices")
    for col, head in enumerate(["Date", "Alpha", 2020, None, "Beta Corp", "Stamp"]):
        if head is not None:
            ws.write(0, col, head)
    days = [datetime.date(2021, 1, 4), datetime.date(2021, 1, 5), datetime.date(2021, 1, 6)]
    for row, day in enumerate(days, start=1):
        ws.write_datetime(row, 0, day, builtin_date)
        ws.write_datetime(row, 5, datetime.datetime(2021, 1, 4 + row - 1, 18, 0), custom_datetime)
    ws.write_column(1, 1, [101.5, 102.25, 100])
    ws.write_column(1, 2, [1, 2, 3])
    ws.write(1, 3, 7)
    ws.write(3, 3, 9)
    ws.write_string(1, 4, "n/a")
    ws.write_boolean(2, 4, True)
    ws.write_formula(3, 4, "=1/0", None, "#DIV/0!")
    ws.write_formula(4, 1, "=B2+B3", None, 203.75)
    ws.write_formula(4, 2, "=C2*2", None, "")  # no stored result
    ws.write_formula(4, 4, '="x"&"y"', None, "xy")
    ws.write_blank(9, 9, None, styled)  # formatting beyond the data
    ws.set_row(12, 30, styled)

    wb.add_chartsheet("Chart1").set_chart(_chart(wb))

    ws2 = wb.add_worksheet("My prices")
    ws2.write_row(0, 0, ["Date", "A"])
    ws2.write_datetime(1, 0, datetime.date(2020, 2, 28), builtin_date)
    ws2.write(1, 1, 1.25)

    ws3 = wb.add_worksheet("Hidden")
    ws3.write(0, 0, "secret")
    ws3.hide()
    wb.close()


def _chart(wb):
    chart = wb.add_chart({"type": "line"})
    chart.add_series({"values": "=Prices!$B$2:$B$4"})
    return chart


def make_openpyxl(path):
    import openpyxl
    from openpyxl.utils.datetime import CALENDAR_MAC_1904

    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Data"
    ws.append(["Date", "Price", "Doubled", "Flag"])
    ws.append([datetime.datetime(2021, 3, 1), 10.5, "=B2*2", True])
    ws.append([datetime.datetime(2021, 3, 2, 6, 0), 11, "=B3*2", False])
    for cell in ws["A"][1:]:
        cell.number_format = "yyyy-mm-dd hh:mm"
    ws2 = wb.create_sheet("Second")
    ws2.append(["x", 1])
    wb.save(path)


TABLES = """  <table:table table:name="Kurse">
   {rows}
  </table:table>
  <table:table table:name="Notes">
   <table:table-row><table:table-cell office:value-type="string"><text:p>only a note</text:p></table:table-cell></table:table-row>
  </table:table>"""


def _text(value):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % value


def _float(value):
    return '<table:table-cell office:value-type="float" office:value="%s"/>' % value


def _date(value):
    return ('<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="%s"/>'
            % value)


def _formula(formula):
    return '<table:table-cell table:formula="of:=%s"/>' % formula


def make_libreoffice(path):
    rows = [[_text("Datum"), _text("Nord"), _text("Süd"), _text("Quote"), _text("Fehler"), _text("Label")]]
    data = [("2021-01-04", 10, 20), ("2021-01-05", 11, 22), ("2021-01-06", 12.5, 25)]
    for i, (day, a, b) in enumerate(data, start=2):
        rows.append([_date(day), _float(a), _float(b), _formula("[.B%d]/[.C%d]" % (i, i)),
                     _formula("1/0") if i == 2 else _float(i),
                     _formula('&quot;r&quot;&amp;%d' % i)])
    body = "\n".join("<table:table-row>%s</table:table-row>" % "".join(r) for r in rows)
    fods.write_converted(fods.document(fods.iso_date_style("N1", "ce1"), TABLES.format(rows=body)), path,
                         "xlsx:Calc MS Excel 2007 XML")


NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_PKG = "http://schemas.openxmlformats.org/package/2006/relationships"

HANDMADE = {
    "[Content_Types].xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
</Types>""",
    # An absolute target for the workbook part.
    "_rels/.rels": """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="%s">
<Relationship Id="rId1" Type="%s/officeDocument" Target="/xl/workbook.xml"/>
</Relationships>""" % (NS_PKG, NS_REL),
    # date1904 written as "true"; the relationships prefix is not "r".
    "xl/workbook.xml": """<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="%s" xmlns:rel="%s">
<workbookPr date1904="true"/>
<sheets>
<sheet name="Quirks" sheetId="1" rel:id="rId1"/>
<sheet name="Macro" sheetId="2" rel:id="rId2"/>
<sheet name="Prefixed" sheetId="3" state="veryHidden" rel:id="rId3"/>
<sheet name="Dialog" sheetId="4" rel:id="rId4"/>
</sheets>
</workbook>""" % (NS_MAIN, NS_REL),
    "xl/_rels/workbook.xml.rels": """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="%(pkg)s">
<Relationship Id="rId1" Type="%(rel)s/worksheet" Target="/xl/worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet" Target="macrosheets/sheet1.xml"/>
<Relationship Id="rId3" Type="%(rel)s/worksheet" Target="worksheets/../worksheets/sheet2.xml"/>
<Relationship Id="rId4" Type="%(rel)s/dialogsheet" Target="dialogsheets/sheet1.xml"/>
<Relationship Id="rId5" Type="%(rel)s/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId6" Type="%(rel)s/styles" Target="/xl/styles.xml"/>
</Relationships>""" % {"pkg": NS_PKG, "rel": NS_REL},
    # cellXfs: 0 General, 1 built-in date 14, 2 custom date with locale and text section,
    # 3 built-in number 4, 4 custom number whose quoted text holds date letters.
    "xl/styles.xml": """<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="%s">
<numFmts count="2"><numFmt numFmtId="164" formatCode="[$-409]d/mmm/yyyy;@"/><numFmt numFmtId="165" formatCode="0.00&quot; days&quot;"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="164"/><xf numFmtId="4"/><xf numFmtId="165"/></cellXfs>
</styleSheet>""" % NS_MAIN,
    # Rich text with a phonetic run, entities, a character reference, preserved blanks.
    "xl/sharedStrings.xml": """<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="%s" count="99999999" uniqueCount="99999999">
<si><t>Date</t></si>
<si><r><rPr><b/></rPr><t>Al</t></r><r><t>pha</t></r><rPh sb="0" eb="2"><t>ARUFA</t></rPh></si>
<si><t>Fish &amp; Chips</t></si>
<si><t>caf&#233;</t></si>
<si><t xml:space="preserve">  padded  </t></si>
<si><t>Line_x000D_
Break</t></si>
</sst>""" % NS_MAIN,
    # Row 2 and its cells carry no references; row 4 is missing; rows 7 and 20 only carry styles.
    "xl/worksheets/sheet1.xml": """<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="%s"><dimension ref="A1:K20"/>
<sheetData>
<row r="1" spans="1:6"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>Gamma</t></is></c><c r="D1"><v>2020</v></c><c r="E1" s="3"/><c r="F1" t="s"><v>2</v></c></row>
<row><c s="1"><v>43000</v></c><c><v>1.5</v></c><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c><c t="str"><f>"x"</f><v>x</v></c><c><v> 2.5E-3 </v></c></row>
<row r="3"><c r="A3" t="d"><v>2020-01-31T12:00:00</v></c><c r="B3"><f>B2*2</f></c><c r="C3" t="inlineStr"><is><r><t>ca</t></r><r><t>f&#xE9;</t></r><rPh sb="0" eb="1"><t>KA</t></rPh></is></c><c r="D3" t="s"><v>4</v></c><c r="E3" s="2"><v>43861</v></c><c r="F3" t="inlineStr"><is><t xml:space="preserve">a &lt; b &amp; &#65;</t></is></c></row>
<row r="5"><c r="A5" s="4"><v>-1</v></c><c r="C5" t="s"><v>5</v></c><c r="F5" t="b"><v>0</v></c></row>
<row r="7" s="1" customFormat="1"><c r="A7" s="1"/><c r="K7" s="3"/></row>
<row r="20" spans="1:11" s="2" customFormat="1" ht="30" customHeight="1"/>
</sheetData>
<mergeCells count="1"><mergeCell ref="A20:B20"/></mergeCells>
</worksheet>""" % NS_MAIN,
    # Prefixed element names, a CDATA section and a declared dimension far beyond the content.
    "xl/worksheets/sheet2.xml": """<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="%s"><x:dimension ref="A1:XFD1048576"/>
<x:sheetData>
<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>Date</x:t></x:is></x:c><x:c r="B1" t="inlineStr"><x:is><x:t><![CDATA[P&Q <1>]]></x:t></x:is></x:c></x:row>
<x:row r="2"><x:c r="A2"><x:v>1</x:v></x:c><x:c r="B2"><x:v>2</x:v></x:c></x:row>
<x:row r="1048576"><x:c r="XFD1048576" s="3"/></x:row>
</x:sheetData>
</x:worksheet>""" % NS_MAIN,
    "xl/macrosheets/sheet1.xml": """<?xml version="1.0" encoding="UTF-8"?>
<xm:macrosheet xmlns="%s" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><sheetData/></xm:macrosheet>""" % NS_MAIN,
    "xl/dialogsheets/sheet1.xml": """<?xml version="1.0" encoding="UTF-8"?>
<dialogsheet xmlns="%s"><sheetData/></dialogsheet>""" % NS_MAIN,
}


def make_handmade(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in HANDMADE.items():
            info = zipfile.ZipInfo(name, date_time=(2021, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


def main():
    os.makedirs(OUT, exist_ok=True)
    make_xlsxwriter(os.path.join(OUT, "xlsxwriter.xlsx"))
    make_openpyxl(os.path.join(OUT, "openpyxl.xlsx"))
    make_libreoffice(os.path.join(OUT, "libreoffice.xlsx"))
    make_handmade(os.path.join(OUT, "handmade.xlsx"))


if __name__ == "__main__":
    main()
