#!/usr/bin/env python3
"""Dumps an .xls file as read by xlrd, one fact per line, texts as hex of their UTF-8 bytes:
sheet <name>; cell <sheet> <row> <col> <text>; merged <sheet> <r1> <r2> <c1> <c2> (end exclusive);
font <sheet> <row> <col> <fontname> <height> <bold> <colour>; width <sheet> <col> <width>;
height <sheet> <row> <height>."""
import sys
import xlrd


def h(s):
    return s.encode('utf-8').hex()


book = xlrd.open_workbook(sys.argv[1], formatting_info=True, ragged_rows=True)
for si, sh in enumerate(book.sheets()):
    print('sheet', h(sh.name))
    for r in range(sh.nrows):
        for c in range(sh.row_len(r)):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            print('cell', si, r, c, h(cell.value))
            font = book.font_list[book.xf_list[cell.xf_index].font_index]
            print('font', si, r, c, h(font.name), font.height, int(font.bold), font.colour_index)
    for (r1, r2, c1, c2) in sh.merged_cells:
        print('merged', si, r1, r2, c1, c2)
    for c, info in sorted(sh.colinfo_map.items()):
        print('width', si, c, info.width)
    for r, info in sorted(sh.rowinfo_map.items()):
        print('height', si, r, info.height)
