#!/usr/bin/env python3
"""The sample's page templates show only controls that the sample model gives a meaning to.

A page's rows in the dictionary (src/common/data/page_controls.def) include dealt controls
(ids from 3301) that a model may or may not use. A dealt control belongs in a template of
samples/KOVAUIus.rc only when the sample model (samples/KOVA1.KMD) has an option named by
the control's item and no control of the pages' own rows (ids below 3301) edits that item
already (a second control for the same setting on another page is a duplicate), or when it
is the label, group box or picture of such a control (or of another control of the
template); the colour-adjustment combos 3564 and 3566 edit the adjustment mode and object
(src/common/data/README.md). Fails naming each control that has
no meaning.

Usage: sample_meaning_checks.py ROOT
"""
import os
import re
import sys

FIELDS = ("ComboBox", "Edit", "ListBox", "SysListView32", "msctls_trackbar32", "SysTreeView32")
CONTROL = re.compile(r'^\s*CONTROL\s+"((?:[^"]|"")*)",\s*(-?\d+),\s*"([^"]+)",\s*([^,]*),')
DIALOG = re.compile(r'^(\d+)\s+DIALOGEX')
FIRST_DEALT = 3301
NAMED_DEALT = {3564, 3566}


def dictionary(data):
    """Per page: control id -> (kind, item name, linked control); the name is empty for an
    item that a control of the pages' own rows edits."""
    sys.path.insert(0, data)
    import gen_dictionary as g
    rows = g.parse_fields(data + '/fields.def')
    byid = {r['id']: r for r in rows}
    g.parse_storage(data + '/storage.def', byid)
    g.parse_attributes(data + '/attributes.def', byid)
    g.parse_maps(data + '/maps.def', byid)
    pages = []
    for line in g.lines_of(data + '/pages.def'):
        pid, sym, flags, helpid, ctl = line.split()
        pages.append(dict(id=int(pid), symbol=sym, flags=int(flags, 16), help=int(helpid), controls=int(ctl)))
    messages = []
    for line in g.lines_of(data + '/messages.def'):
        mid, name, text = line.split()
        messages.append((int(mid), name, int(text)))
    table = g.build_control_names(rows, byid, data, pages, messages)
    names = {ordinal: name for fid, ordinal, name in table}
    controls = g.parse_page_controls(data + '/page_controls.def', pages)
    own = {r['item'] for rs in controls.values() for r in rs if r['control'] < FIRST_DEALT and r['kind'] not in (1, 2, 4)}
    return {page: {r['control']: (r['kind'], '' if r['item'] in own else names.get(r['item'], ''), r['linked'])
                   for r in rs}
            for page, rs in controls.items()}


def templates(path):
    found, page = {}, None
    for line in open(path, encoding='utf-8'):
        m = DIALOG.match(line)
        if m:
            page = int(m.group(1))
            found[page] = []
            continue
        m = CONTROL.match(line)
        if m and page is not None:
            found[page].append({"id": int(m.group(2)), "cls": m.group(3), "style": m.group(4)})
    return found


def faults(rows, shown, options):
    found = []
    for page, controls in shown.items():
        page_rows = rows.get(page, {})
        ids = {c["id"] for c in controls}

        def meant(c):
            row = page_rows.get(c["id"])
            if c["id"] < FIRST_DEALT or c["id"] in NAMED_DEALT:
                return True
            if row is None:
                return False
            kind, name, linked = row
            return kind not in (1, 2, 4) and name in options

        for i, c in enumerate(controls):
            if meant(c):
                continue
            row = page_rows.get(c["id"])
            kind, linked = (row[0], row[2]) if row else (0, 0)
            nxt = controls[i + 1] if i + 1 < len(controls) else None
            prev = controls[i - 1] if i > 0 else None
            if c["id"] >= FIRST_DEALT and row is not None:
                if kind == 1 and ((nxt and nxt["cls"] in FIELDS and meant(nxt)) or
                                  (prev and prev["cls"] in FIELDS and meant(prev))):
                    continue
                if kind == 4 and nxt and ("RADIOBUTTON" in nxt["style"] or nxt["cls"] == "Static") and meant(nxt):
                    continue
                if kind == 2 and linked in ids:
                    continue
            found.append("%d: control %d has no meaning in the sample" % (page, c["id"]))
    return found


def main(argv):
    root = argv[1]
    rc = argv[2] if len(argv) > 2 else os.path.join(root, 'samples', 'KOVAUIus.rc')
    kmd = open(os.path.join(root, 'samples', 'KOVA1.KMD'), encoding='latin-1').read()
    options = set(re.findall(r'^\*OpenUI \*(\S+):', kmd, re.M))
    problems = faults(dictionary(os.path.join(root, 'src', 'common', 'data')), templates(rc), options)
    for p in problems:
        print('FAILED: ' + p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
