#!/usr/bin/env python3
"""Writes the line texts of table 2000 into the form No. 7 workbook templates.

The Excel load of form No. 7 writes only the numbers of each line; the name,
sex, line number and ICD-10 codes stand in the workbook template. They are
the lines of form No. 7 of the stand-in's seed (standin_server/seed/reports.sql),
placed on the rows the load writes the lines to: page after page, with the
gaps of the page headers between them.

    python3 scripts/workbook_lines.py

The report library's tests read them back from written workbooks.
"""
import pathlib
import re
from xml.sax.saxutils import escape

ROOT = pathlib.Path(__file__).resolve().parent.parent
SEED = ROOT / "standin_server" / "seed" / "reports.sql"
TEMPLATES = ROOT / "reports_library" / "templates" / "RTMP"

# First row, end of page 1, start of page 2, end of page 2, start of page 3
# of table 2000; 0 where the table runs on without a gap.
LAYOUTS = {
    "F7_.vmd": (10, 44, 54, 88, 98),
    "F7_New_.vmd": (10, 42, 48, 83, 89),
    "F7_2016_F7_.vmd": (13, 40, 46, 82, 88),
    "F7_2016_F7_AND_F35_.vmd": (13, 40, 46, 82, 88),
    "F7_2016_F7_NST_.vmd": (13, 100, 0, 0, 0),
    "F7_2016_F7_AND_F35_NST_.vmd": (13, 100, 0, 0, 0),
}

LINE = re.compile(r"INSERT INTO REPLINE VALUES \(7, 1, (\d+), (\d+), '([^']*)', '([^']*)', (\d+), '[^']*', "
                  r"'([^']*)', \d+, \d+, \d+\);")
SEX = {1: "М", 2: "Ж"}


def seed_lines():
    """(name, sex, number, codes) of every line of form No. 7, in order."""
    rows = []
    for m in LINE.finditer(SEED.read_text(encoding="utf-8")):
        _, order, number, name, sex, codes = m.groups()
        rows.append((int(order), (name, SEX.get(int(sex), ""), number, codes)))
    return [texts for _, texts in sorted(rows)]


def next_row(row, table):
    if table[2] == 0:
        return row + 1
    if row > table[1]:
        return table[4] if row == table[3] else row + 1
    return table[2] if row == table[1] else row + 1


def fill(text, row, column, value):
    cell = re.compile(r'(<cell ref="%s%d"[^>]*>)[^<]*(</cell>)' % (column, row))
    text, found = cell.subn(lambda m: m.group(1) + escape(value) + m.group(2), text)
    if found != 1:
        raise SystemExit("no cell %s%d" % (column, row))
    return text


def main():
    lines = seed_lines()
    for name, table in LAYOUTS.items():
        path = TEMPLATES / name
        whole = path.read_text(encoding="utf-8")
        # Table 2000 is the first worksheet.
        end = whole.index("</sheet>")
        text = whole[:end]
        row = table[0] - 1
        for texts in lines:
            row = next_row(row, table)
            for column, value in zip("ABCD", texts):
                text = fill(text, row, column, value)
        path.write_text(text + whole[end:], encoding="utf-8")


if __name__ == "__main__":
    main()
