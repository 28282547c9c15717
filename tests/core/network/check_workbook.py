#!/usr/bin/env python3
"""Opens an exported calculation workbook with openpyxl and checks it.

usage: check_workbook.py FILE [EXPECTATION ...]

Always checked: the package holds no row fragments, the twelve merged ranges A1:T1 ..
A12:T12, the print area over the head and every segment row with row 13 repeated on each
page, A4 landscape with zero margins, fit to one page wide, the column widths, the header
row 13 and the shared-string count 31 + 3 * (segment rows).

Expectations (one argument each):
  CELL=TEXT   the cell holds that text ("CELL=" means empty)
  CELL#NUMBER the cell holds that number
  CELL@FORMAT the cell's number format
  rows=N      the sheet has N segment rows (14 .. 13 + N)
  lastcol=X   the print area ends at column X (default T; Z with the node columns)
  width:X=N   column X has the width N
  spans=A:B   the header row 13 declares the cells of columns A to B
Prints one line per failed check and exits 1 if any failed; exits 0 and prints "ok".
"""
import re
import sys
import zipfile

import openpyxl

failures = []


def fail(text):
    failures.append(text)


def main():
    path = sys.argv[1]
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        for part in ("xl/Row_sharedStrings.xml", "xl/worksheets/Row_sheet1.xml"):
            if part in names:
                fail(f"package holds {part}")
        bad = z.testzip()
        if bad:
            fail(f"corrupt entry {bad}")
        sst = z.read("xl/sharedStrings.xml").decode("utf-8")
        for info in z.infolist():
            if info.compress_type != zipfile.ZIP_DEFLATED:
                fail(f"{info.filename} not deflated")
    wb = openpyxl.load_workbook(path)
    ws = wb["Sheet1"]
    rows = ws.max_row - 13
    m = re.search(r'<sst[^>]*\bcount="(\d+)"[^>]*\buniqueCount="(\d+)"', sst)
    if not m or int(m.group(1)) != 31 + 3 * rows or int(m.group(2)) != 31 + 3 * rows:
        fail(f"shared-string count {m.groups() if m else None} for {rows} rows")
    if sst.count("<si>") != 31 + 3 * rows:
        fail(f"{sst.count('<si>')} shared strings for {rows} rows")

    merged = sorted(str(r) for r in ws.merged_cells.ranges)
    want = sorted(f"A{r}:T{r}" for r in range(1, 13))
    if merged != want:
        fail(f"merged ranges {merged}")
    # The printout: the head and every segment row, the column headers (row 13) again at the
    # top of every page, one page wide and as many pages long as the rows need.
    area = ws.print_area or ""
    if isinstance(area, (list, tuple)):  # one range per entry in some openpyxl versions
        area = ",".join(area)
    lastcol = "T"
    for arg in sys.argv[2:]:
        if arg.startswith("lastcol="):
            lastcol = arg.split("=", 1)[1]
    if area.split("!")[-1] != f"$A$1:${lastcol}${13 + rows}":
        fail(f"print area {area} for {rows} rows")
    titles = str(ws.print_title_rows or "").replace("$", "")
    if titles != "13:13":
        fail(f"print title rows {ws.print_title_rows}")
    if ws.page_setup.fitToWidth not in (None, 1) or ws.page_setup.fitToHeight != 0:
        fail(f"fit to {ws.page_setup.fitToWidth} x {ws.page_setup.fitToHeight} pages")
    ps = ws.page_setup
    if ps.orientation != "landscape" or str(ps.paperSize) != "9":
        fail(f"page setup {ps.orientation} {ps.paperSize}")
    if not ws.sheet_properties.pageSetUpPr.fitToPage:
        fail("not fit to page")
    mg = ws.page_margins
    if any(v != 0 for v in (mg.left, mg.right, mg.top, mg.bottom)):
        fail("margins not 0")
    widths = {"A": 9, "B": 9.5, "E": 5.625, "F": 6.625, "H": 9.25, "I": 7.75, "N": 14.75, "Q": 8.125}
    for col, w in widths.items():
        if ws.column_dimensions[col].width != w:
            fail(f"column {col} width {ws.column_dimensions[col].width}")
    if ws["A1"].value != "排水管道计算表" or not ws["A1"].font.b or ws["A1"].font.sz != 14:
        fail(f"title {ws['A1'].value!r}")
    if ws["A13"].value != "设计管段\n编号" or ws["T13"].value != "管道坡降I*L\n（m）":
        fail(f"header row {ws['A13'].value!r} {ws['T13'].value!r}")
    if ws.row_dimensions[13].height != 45:
        fail("header row height")

    for arg in sys.argv[2:]:
        if arg.startswith("lastcol="):
            continue
        if arg.startswith("width:"):
            col, want = arg[len("width:"):].split("=", 1)
            if ws.column_dimensions[col].width != float(want):
                fail(f"column {col} width {ws.column_dimensions[col].width}, expected {want}")
            continue
        if arg.startswith("spans="):
            with zipfile.ZipFile(sys.argv[1]) as z:
                sheet = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
            m = re.search(r'<row r="13"[^>]*?spans="([^"]*)"', sheet)
            got = m.group(1) if m else None
            if got != arg[len("spans="):]:
                fail(f"header row spans {got!r}, expected {arg[len('spans='):]!r}")
            continue
        m = re.match(r"^([A-Z]+\d+|rows)([=#@])(.*)$", arg, re.S)
        if not m:
            fail(f"bad expectation {arg}")
            continue
        ref, op, want = m.groups()
        if ref == "rows":
            if rows != int(want):
                fail(f"rows {rows} != {want}")
            continue
        c = ws[ref]
        if op == "=":
            got = "" if c.value is None else c.value
            if not isinstance(got, str) or got != want:
                fail(f"{ref} = {c.value!r}, expected text {want!r}")
        elif op == "#":
            if isinstance(c.value, bool) or not isinstance(c.value, (int, float)) or abs(c.value - float(want)) > 1e-9:
                fail(f"{ref} = {c.value!r}, expected number {want}")
        elif c.number_format != want:
            fail(f"{ref} format {c.number_format!r}, expected {want!r}")

    for f in failures:
        print(f)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
