#!/usr/bin/env python3
"""Lays out the sample's page templates so that each label stands above its own control.

Usage: layout_pages.py [--check] SCRIPT.rc

The sample's pages place their controls in three columns, one control after another in
template order. A label ("Paper size:") followed by the control it names goes into one cell
of the grid, the label above the control; a spin bar after an edit sits at the edit's right
end. Cells fill the rows left to right; a row is as tall as its tallest cell. Only templates
whose controls all stand in the three columns are laid out; the dialog grows to hold them.
Run again after adding a template; the result does not change when run twice. With
--check nothing is written: the exit status is 1 when a template is not laid out.
"""
import re
import sys

COLUMNS = (7, 111, 215)
WIDTH = 96
TOP = 7
GAP = 4
LABEL = 10
SPIN = 10

CONTROL = re.compile(r'^(\s*CONTROL\s+"((?:[^"]|"")*)",\s*(\d+),\s*"([^"]+)",\s*([^,]*)),\s*(-?\d+),\s*(-?\d+),\s*(\d+),\s*(\d+)\s*$')
DIALOG = re.compile(r'^(\d+)\s+DIALOGEX\s+(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*$')
FIELDS = ("ComboBox", "Edit", "ListBox", "SysListView32", "msctls_trackbar32", "msctls_updown32")


def shown_height(c):
    # A drop-down combo shows its selection field; its template height is the open list's.
    if c["cls"] == "ComboBox" and "CBS_DROPDOWN" in c["style"]:
        return 14
    return c["h"]


def is_label(c, nxt):
    return (c["cls"] == "Static" and c["caption"].endswith(":") and nxt is not None
            and nxt["cls"] in FIELDS)


def is_spin(c):
    return c["cls"] == "msctls_updown32" or (c["cls"] == "ScrollBar" and "SBS_VERT" in c["style"])


def cells_of(controls):
    cells, i = [], 0
    while i < len(controls):
        c = controls[i]
        nxt = controls[i + 1] if i + 1 < len(controls) else None
        cell = []
        if is_label(c, nxt):
            cell = [c, nxt]
            i += 2
        else:
            cell = [c]
            i += 1
        if cell[-1]["cls"] == "Edit" and i < len(controls) and is_spin(controls[i]):
            cell.append(controls[i])
            i += 1
        cells.append(cell)
    return cells


def place(cells):
    y, column, row_height = TOP, 0, 0
    for cell in cells:
        x = COLUMNS[column]
        top = y
        height = 0
        for c in cell:
            if is_spin(c) and len(cell) > 1 and c is cell[-1] and cell[-2]["cls"] == "Edit":
                edit = cell[-2]
                edit["w"] = WIDTH - SPIN - 2
                c["x"], c["y"], c["w"], c["h"] = x + WIDTH - SPIN, edit["y"], SPIN, edit["h"]
                continue
            c["x"], c["y"], c["w"] = x, top, WIDTH
            if c["cls"] == "Static" and len(cell) > 1 and c is cell[0]:
                c["h"] = LABEL
            top += shown_height(c)
            height = top - y
        row_height = max(row_height, height)
        column += 1
        if column == len(COLUMNS):
            y += row_height + GAP
            column, row_height = 0, 0
    return y + (row_height + GAP if column else 0)


def main(path, check):
    text = open(path, encoding="utf-8").read()
    lines = text.split("\n")
    out, i = [], 0
    while i < len(lines):
        m = DIALOG.match(lines[i])
        if not m:
            out.append(lines[i])
            i += 1
            continue
        start = i
        while lines[i].strip() != "BEGIN":
            i += 1
        body_start = i + 1
        end = body_start
        while lines[end].strip() != "END":
            end += 1
        body = lines[body_start:end]
        parsed = [CONTROL.match(l) for l in body]
        controls = []
        if parsed and all(parsed):
            for p in parsed:
                controls.append({"head": p.group(1), "caption": p.group(2), "cls": p.group(4),
                                 "style": p.group(5), "x": int(p.group(6)), "y": int(p.group(7)),
                                 "w": int(p.group(8)), "h": int(p.group(9))})
        if not controls or any(c["x"] not in COLUMNS for c in controls if not is_spin(c)):
            out.extend(lines[start:end + 1])
            i = end + 1
            continue
        bottom = place(cells_of(controls))
        name, x, y, w, h = m.groups()
        out.append("%s DIALOGEX %s, %s, %s, %d" % (name, x, y, w, max(int(h), bottom + TOP)))
        out.extend(lines[start + 1:body_start])
        for c in controls:
            out.append("%s, %d, %d, %d, %d" % (c["head"], c["x"], c["y"], c["w"], c["h"]))
        out.append(lines[end])
        i = end + 1
    laid = "\n".join(out)
    if check:
        if laid != text:
            sys.exit("%s: a template is not laid out; run tools/layout_pages.py on it" % path)
        return
    open(path, "w", encoding="utf-8").write(laid)


if __name__ == "__main__":
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    main(args[0], check)
