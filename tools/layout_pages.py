#!/usr/bin/env python3
"""Lays out the sample's page templates so that each label stands above its own control.

Usage: layout_pages.py [--check] SCRIPT.rc

The sample's pages place their controls in three columns, one cell after another in
template order. A label ("Paper size:") and the control it names go into one cell, the
label above the control (a check box and the list or combo it switches on likewise); a
label right after its control (a row order that names the
control first) joins the cell of that control. A group box and the radio buttons after it
go into one cell, the box framing the buttons (or the lines of text after it, or a label
and its control); a spin bar after an edit sits at the edit's
right end, a horizontal scroll bar after an edit under it; a list view's cell takes two columns
and a chapter list's (2800, 2813: its chapters in five columns) the whole row. Cells fill
the rows left to right; a row is as tall as its tallest cell. Each column leaves room at its
left for the lock marker that the driver puts beside a locked control. The
standard buttons (OK, Cancel) stand in a row of their own at the bottom right. The dialog
is as tall as what it holds. Templates with a statement other than CONTROL, PUSHBUTTON or
DEFPUSHBUTTON are left as they are. The result does not change when run twice.

With --check nothing is written. The check fails (exit status 1) when a template is not
laid out, or when what a person sees is wrong on a laid-out template: measured on the
controls' rectangles as the dialog shows them (a drop-down combo by its closed field), a
label with no control directly under it or at its right (the room of a lock marker between), two controls that
overlap (other than a group box and the buttons it frames), a control outside its dialog, or
a control that a lock marker at its left would cover another control with (or put outside
the dialog).
"""
import re
import sys

# The lock marker beside a locked control is 20 pixels square (10 dialog units), at the
# control's left, level with its bottom when the control is lower than the marker.
MARKER = 10
COLUMNS = (MARKER, MARKER + 94 + MARKER, MARKER + 2 * (94 + MARKER))
WIDTH = 94
TOP = 7
GAP = 4
LABEL = 10
SPIN = 10
ROW = 12
GROUP_TOP = 10
BUTTON_W, BUTTON_H, BUTTON_GAP = 50, 14, 4

CONTROL = re.compile(r'^(\s*CONTROL\s+"((?:[^"]|"")*)",\s*(-?\d+),\s*"([^"]+)",\s*([^,]*)),\s*(-?\d+),\s*(-?\d+),\s*(\d+),\s*(\d+)\s*$')
BUTTON = re.compile(r'^(\s*(?:DEF)?PUSHBUTTON\s+"((?:[^"]|"")*)",\s*(IDOK|IDCANCEL|\d+)),\s*(-?\d+),\s*(-?\d+),\s*(\d+),\s*(\d+)(.*)$')
DIALOG = re.compile(r'^(\d+)\s+DIALOGEX\s+(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*$')
FIELDS = ("ComboBox", "Edit", "ListBox", "SysListView32", "msctls_trackbar32", "msctls_updown32", "SysTreeView32")
STANDARD = {"1", "2", "IDOK", "IDCANCEL"}


def shown_height(c):
    # A drop-down combo shows its selection field; its template height is the open list's.
    if c["cls"] == "ComboBox" and "CBS_DROPDOWN" in c["style"]:
        return 14
    return c["h"]


def is_label(c):
    return c["cls"] == "Static" and c["caption"].endswith(":")


def is_field(c):
    return c is not None and c["cls"] in FIELDS


def is_spin(c):
    return c["cls"] == "msctls_updown32" or (c["cls"] == "ScrollBar" and "SBS_VERT" in c["style"])


def is_slider(c):
    # A horizontal scroll bar that sets its edit's value: it stands under the edit.
    return c["cls"] == "ScrollBar" and "SBS_HORZ" in c["style"]


def is_radio(c):
    return c["cls"] == "Button" and "RADIOBUTTON" in c["style"]


def is_line(c):
    return c["cls"] == "Static" and c["caption"] and not is_label(c) and "SS_LEFT" in c["style"]


def is_check(c):
    return c["cls"] == "Button" and "CHECKBOX" in c["style"]


def is_group(c):
    return c["cls"] == "Button" and "BS_GROUPBOX" in c["style"]


def cells_of(controls):
    cells, i = [], 0
    while i < len(controls):
        c = controls[i]
        nxt = controls[i + 1] if i + 1 < len(controls) else None
        if (is_label(c) or is_check(c)) and is_field(nxt):
            # A label and the control it names; a check box and the choice it switches on.
            cell = [c, nxt]
            i += 2
        elif is_label(c) and cells and is_field(cells[-1][0]) and not is_label(cells[-1][0]):
            # A label right after its control: it joins the control's cell, above it.
            cells[-1].insert(0, c)
            i += 1
            continue
        elif is_group(c):
            cell = [c]
            i += 1
            while i < len(controls) and is_radio(controls[i]):
                cell.append(controls[i])
                i += 1
            while len(cell) > 1 or (i < len(controls) and is_line(controls[i])):
                # A group box round the lines of text after it (a list of trays).
                if i >= len(controls) or not is_line(controls[i]) or (len(cell) > 1 and is_radio(cell[1])):
                    break
                cell.append(controls[i])
                i += 1
            if len(cell) == 1 and i + 1 < len(controls) and is_label(controls[i]) and is_field(controls[i + 1]):
                # A group box round a label and its control (and the control's spin bar).
                cell.extend(controls[i:i + 2])
                i += 2
        else:
            cell = [c]
            i += 1
        if cell[-1]["cls"] == "Edit" and i < len(controls) and (is_spin(controls[i]) or is_slider(controls[i])):
            cell.append(controls[i])
            i += 1
        cells.append(cell)
    return cells


# The chapter lists show each chapter's number, pages, kind, tray and print side in columns
# of their own: such a list takes a whole row of the page.
WHOLE_ROW = {"2800", "2813"}


def span_of(cell):
    # A list view shows its columns side by side: its cell takes two columns of the page.
    if any(c["id"] in WHOLE_ROW for c in cell):
        return len(COLUMNS)
    return 2 if any(c["cls"] == "SysListView32" for c in cell) else 1


def place_cell(cell, x, y, width=WIDTH):
    """Places a cell's controls from (x, y), the cell as wide as width; answers its height."""
    top = y
    if is_group(cell[0]):
        group, inner = cell[0], cell[1:]
        group["x"], group["y"], group["w"] = x, y, WIDTH
        if inner and not is_radio(inner[0]):
            top = y + GROUP_TOP
            for c in inner:
                if is_spin(c):
                    edit = inner[inner.index(c) - 1]
                    edit["w"] = WIDTH - 12 - SPIN - 2
                    c["x"], c["y"], c["w"], c["h"] = x + WIDTH - 6 - SPIN, edit["y"], SPIN, edit["h"]
                    continue
                c["x"], c["y"], c["w"] = x + 6, top, WIDTH - 12
                if is_label(c):
                    c["h"] = LABEL
                top += shown_height(c)
            group["h"] = top - y + 4
            return group["h"]
        for n, r in enumerate(inner):
            r["x"], r["y"], r["w"], r["h"] = x + 6, y + GROUP_TOP + n * ROW, WIDTH - 12, ROW - 2
            if is_line(r):
                r["x"], r["w"] = x + 4, WIDTH - 8
        group["h"] = GROUP_TOP + len(inner) * ROW + 2 if inner else ROW
        return group["h"]
    for c in cell:
        if is_spin(c) and len(cell) > 1 and c is cell[-1] and cell[-2]["cls"] == "Edit":
            edit = cell[-2]
            edit["w"] = WIDTH - SPIN - 2
            c["x"], c["y"], c["w"], c["h"] = x + WIDTH - SPIN, edit["y"], SPIN, edit["h"]
            continue
        c["x"], c["y"], c["w"] = x, top, width
        if is_label(c) and len(cell) > 1 and c is cell[0]:
            c["h"] = LABEL
        top += shown_height(c)
    return top - y


def place(cells):
    y, column, row_height = TOP, 0, 0
    for cell in cells:
        span = span_of(cell)
        if column + span > len(COLUMNS):
            y += row_height + GAP
            column, row_height = 0, 0
        width = COLUMNS[column + span - 1] + WIDTH - COLUMNS[column]
        row_height = max(row_height, place_cell(cell, COLUMNS[column], y, width))
        column += span
        if column == len(COLUMNS):
            y += row_height + GAP
            column, row_height = 0, 0
    return y + (row_height + GAP if column else 0)


def parse_body(body):
    """The template's controls and its standard buttons, or None when a line is neither."""
    controls, buttons = [], []
    for line in body:
        p = CONTROL.match(line)
        if p:
            c = {"head": p.group(1), "caption": p.group(2), "id": p.group(3), "cls": p.group(4),
                 "style": p.group(5), "x": int(p.group(6)), "y": int(p.group(7)), "w": int(p.group(8)),
                 "h": int(p.group(9)), "form": "control"}
            (buttons if c["cls"] == "Button" and c["id"] in STANDARD else controls).append(c)
            continue
        b = BUTTON.match(line)
        if b and b.group(3) in STANDARD:
            buttons.append({"head": b.group(1), "caption": b.group(2), "id": b.group(3), "cls": "Button",
                            "style": "", "x": int(b.group(4)), "y": int(b.group(5)), "w": int(b.group(6)),
                            "h": int(b.group(7)), "tail": b.group(8), "form": "statement"})
            continue
        return None
    return controls, buttons


def render(c):
    tail = c.get("tail", "")
    return "%s, %d, %d, %d, %d%s" % (c["head"], c["x"], c["y"], c["w"], c["h"], tail)


def laid_out(text):
    lines = text.split("\n")
    out, i, templates = [], 0, []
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
        parsed = parse_body(lines[body_start:end])
        if not parsed or not parsed[0] or any(
                c["x"] not in COLUMNS and c["x"] - 6 not in COLUMNS for c in parsed[0] if not is_spin(c)):
            out.extend(lines[start:end + 1])
            i = end + 1
            continue
        controls, buttons = parsed
        bottom = place(cells_of(controls))
        name, x, y, w, h = m.groups()
        width = int(w)
        if buttons:
            left = width - TOP - len(buttons) * BUTTON_W - (len(buttons) - 1) * BUTTON_GAP
            for n, b in enumerate(buttons):
                b["x"], b["y"], b["w"], b["h"] = left + n * (BUTTON_W + BUTTON_GAP), bottom, BUTTON_W, BUTTON_H
            bottom += BUTTON_H + GAP
        height = bottom - GAP + TOP
        out.append("%s DIALOGEX %s, %s, %s, %d" % (name, x, y, w, height))
        out.extend(lines[start + 1:body_start])
        for c in controls + buttons:
            out.append(render(c))
        out.append(lines[end])
        templates.append((int(name), width, height, controls + buttons))
        i = end + 1
    return "\n".join(out), templates


def faults(page, width, height, controls):
    """What a person would see wrong on a laid-out template."""
    found = []

    def rect(c):
        return (c["x"], c["y"], c["x"] + c["w"], c["y"] + shown_height(c))

    def overlap(a, b):
        return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]

    def inside(outer, inner):
        return outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and inner[3] <= outer[3]

    for c in controls:
        r = rect(c)
        if r[0] < 0 or r[1] < 0 or r[2] > width or r[3] > height:
            found.append("%d: control %s stands outside the dialog" % (page, c["id"]))
        if is_label(c):
            below = [d for d in controls if d is not c and is_field(d) and rect(d)[1] == r[3]
                     and rect(d)[0] < r[2] and r[0] < rect(d)[2]]
            beside = [d for d in controls if d is not c and is_field(d) and 0 <= rect(d)[0] - r[2] <= GAP + MARKER
                      and rect(d)[1] < r[3] and r[1] < rect(d)[3]]
            if not below and not beside:
                found.append('%d: label "%s" has no control under it or at its right' % (page, c["caption"]))
    for c in controls:
        # The lock marker of a control that holds a setting (or of the label of one, which has
        # an id) stands at the control's left.
        if not (is_field(c) or is_check(c) or is_radio(c) or (is_label(c) and c["id"] != "-1")) or is_spin(c):
            continue
        r = rect(c)
        top = r[3] - MARKER if r[3] - r[1] <= MARKER else r[1]
        marker = (r[0] - MARKER, top, r[0], top + MARKER)
        covered = [d["id"] for d in controls if d is not c and not is_group(d) and overlap(marker, rect(d))]
        if marker[0] < 0 or covered:
            found.append("%d: the lock marker of control %s covers %s" %
                         (page, c["id"], ", ".join(covered) or "the dialog's edge"))
    for n, a in enumerate(controls):
        for b in controls[n + 1:]:
            ra, rb = rect(a), rect(b)
            if not overlap(ra, rb):
                continue
            if (is_group(a) and inside(ra, rb)) or (is_group(b) and inside(rb, ra)):
                continue
            found.append("%d: controls %s and %s overlap" % (page, a["id"], b["id"]))
    return found


def measured(text):
    """Every template of the script whose lines are all controls, as the script places them."""
    lines, found = text.split("\n"), []
    for i, line in enumerate(lines):
        m = DIALOG.match(line)
        if not m:
            continue
        begin = next(k for k in range(i, len(lines)) if lines[k].strip() == "BEGIN")
        end = next(k for k in range(begin, len(lines)) if lines[k].strip() == "END")
        parsed = parse_body(lines[begin + 1:end])
        if parsed:
            found.append((int(m.group(1)), int(m.group(4)), int(m.group(5)), parsed[0] + parsed[1]))
    return found


def main(path, check):
    text = open(path, encoding="utf-8").read()
    laid, templates = laid_out(text)
    if check:
        problems = []
        if laid != text:
            problems.append("%s: a template is not laid out; run tools/layout_pages.py on it" % path)
        for page, width, height, controls in measured(text):
            problems.extend(faults(page, width, height, controls))
        if problems:
            sys.exit("\n".join(problems))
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
