"""Flat OpenDocument spreadsheets (.fods) that the fixture scripts write, and their conversion by
LibreOffice (soffice, Debian package libreoffice-calc-nogui) into the formats the tests read.

A flat file lets a script state every cell, style and formula as text; LibreOffice then writes
the workbook as it writes any other, formula results included.
"""
import os
import shutil
import subprocess
import sys
import tempfile

DOCUMENT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
"""


def iso_date_style(data_style, cell_style):
    """A date format yyyy-mm-dd named data_style and the cell style cell_style that shows it."""
    return """  <number:date-style style:name="%s">
   <number:year number:style="long"/><number:text>-</number:text>
   <number:month number:style="long"/><number:text>-</number:text>
   <number:day number:style="long"/>
  </number:date-style>
  <style:style style:name="%s" style:family="table-cell" style:data-style-name="%s"/>
""" % (data_style, cell_style, data_style)


def document(styles, tables):
    """A whole spreadsheet: the automatic styles, then the tables, each given as text."""
    return (DOCUMENT_HEAD + " <office:automatic-styles>\n" + styles + " </office:automatic-styles>\n"
            " <office:body><office:spreadsheet>\n" + tables + "\n </office:spreadsheet></office:body>\n"
            "</office:document>\n")


def soffice():
    path = shutil.which("soffice")
    if not path:
        sys.exit("soffice is needed (Debian package libreoffice-calc-nogui)")
    return path


def convert(source, out_dir, target):
    """Converts one file with a private LibreOffice profile; names go as arguments, never through
    a shell. target is soffice's --convert-to value, such as "ods" or "xls:MS Excel 97"."""
    with tempfile.TemporaryDirectory(prefix="lo-pelmora-") as profile:
        subprocess.run([soffice(), "--headless", "-env:UserInstallation=file://" + profile,
                        "--convert-to", target, "--outdir", out_dir, source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def write_converted(fods_text, path, target):
    """Writes fods_text as a flat file and LibreOffice's conversion of it to path; the stem of path
    names the file inside (LibreOffice keeps it) and its extension is the one the target gives."""
    stem, extension = os.path.splitext(os.path.basename(path))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, stem + ".fods")
        with open(src, "w", encoding="utf-8") as f:
            f.write(fods_text)
        convert(src, tmp, target)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        shutil.copyfile(os.path.join(tmp, stem + extension), path)
