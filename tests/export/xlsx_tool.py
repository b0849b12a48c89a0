#!/usr/bin/python3
"""Reads and makes workbooks for the export tests with openpyxl, independently of the exporter.

dump FILE       prints the workbook as JSON: sheet order, every cell with a value or a style of
                note, column widths, merged ranges and the workbook's content type
brand OUT       writes a company's own KVS-600QT template: a cover sheet, formulas, merged
                cells, own widths and fonts, saved as a template workbook
"""
import json
import re
import sys
import zipfile

import openpyxl
from openpyxl.styles import Alignment, Font


def unescape(value):
    """Reads _xHHHH_ as the character it stands for, as the file format defines it."""
    if not isinstance(value, str):
        return value
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)


def dump(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "cells": {}, "widths": {}, "merged": {}, "print": {}}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                cells[c.coordinate] = {
                    "value": unescape(c.value),
                    "type": type(c.value).__name__,
                    "valign": c.alignment.vertical,
                    "halign": c.alignment.horizontal,
                    "bold": bool(c.font.b),
                }
        out["cells"][ws.title] = cells
        out["widths"][ws.title] = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
        out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
        fit = ws.sheet_properties.pageSetUpPr
        out["print"][ws.title] = {
            "area": ws.print_area,
            "fitToPage": bool(fit is not None and fit.fitToPage),
            "fitToWidth": ws.page_setup.fitToWidth,
            "fitToHeight": ws.page_setup.fitToHeight,
            "orientation": ws.page_setup.orientation,
            "dimension": ws.calculate_dimension(),
            "wrapped": sorted(c.coordinate for row in ws.iter_rows() for c in row
                              if c.value is not None and c.alignment.wrap_text),
        }
    with zipfile.ZipFile(path) as z:
        types = z.read("[Content_Types].xml").decode("utf-8")
    out["template"] = "spreadsheetml.template.main" in types
    print(json.dumps(out, ensure_ascii=False))


def brand(path):
    wb = openpyxl.Workbook()
    cover = wb.active
    cover.title = "封面"
    cover["A1"] = "某某自动化有限公司 调试记录"
    cover["A1"].font = Font(bold=True, size=16)
    cover.merge_cells("A1:F1")
    cover["A3"] = "=1+2"
    for name in ["现场总线", "以太网", "以太网命令列表", "串口", "串口命令列表"]:
        ws = wb.create_sheet(name)
        ws["A1"] = name + "参数"
        ws["A1"].font = Font(bold=True)
        ws.column_dimensions["A"].width = 31
        ws.column_dimensions["C"].width = 7
    eth = wb["以太网"]
    eth["C2"] = "旧地址"            # written by the export: replaced
    eth["C2"].font = Font(bold=True)
    eth["P2"] = "=SUM(1,2)"         # beyond the written columns: kept
    eth["B2"].alignment = Alignment(horizontal="right", vertical="center")
    eth.merge_cells("A4:C4")
    eth["A4"] = "备注"
    eth.print_area = "A1:C3"        # too small for the export: replaced
    cover.print_area = "A1:F3"      # not a sheet of the layout: kept
    wb.template = True
    wb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("dump", "brand"):
        sys.stderr.write(__doc__)
        sys.exit(2)
    {"dump": dump, "brand": brand}[sys.argv[1]](sys.argv[2])
