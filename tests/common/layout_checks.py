#!/usr/bin/env python3
"""The page layout tool (tools/layout_pages.py) on small scripts: its check measures what a
person sees (a label with no control under or beside it, controls over each other, a control
outside its dialog, no room for a control's lock marker at its left), and laying out puts each label above its control, a group box round its
radio buttons, a list under the check box that switches it on and OK and Cancel at the
bottom, without changing anything when run again.

Usage: layout_checks.py ROOT
"""
import os
import subprocess
import sys
import tempfile

HEAD = """1001 DIALOGEX 0, 0, 320, %d
STYLE DS_SETFONT | WS_CHILD
CAPTION "Page"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
"""
LABEL = '    CONTROL "%s", %d, "Static", SS_LEFT | WS_CHILD | WS_VISIBLE, %d, %d, 94, 10\n'
COMBO = '    CONTROL "", %d, "ComboBox", CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, %d, %d, 94, 60\n'
CHECK = '    CONTROL "Collate", %d, "Button", BS_AUTOCHECKBOX | WS_CHILD | WS_VISIBLE, %d, %d, 94, 12\n'
GROUP = '    CONTROL "Orientation", %d, "Button", BS_GROUPBOX | WS_CHILD | WS_VISIBLE, %d, %d, 94, %d\n'
RADIO = '    CONTROL "%s", %d, "Button", BS_AUTORADIOBUTTON | WS_CHILD | WS_VISIBLE, %d, %d, %d, 12\n'
EDIT = '    CONTROL "", %d, "Edit", WS_BORDER | WS_CHILD | WS_VISIBLE, %d, %d, 94, 12\n'
LIST = '    CONTROL "", %d, "ListBox", WS_BORDER | WS_CHILD | WS_VISIBLE, %d, %d, 94, 36\n'
HBAR = '    CONTROL "", %d, "ScrollBar", SBS_HORZ | WS_CHILD | WS_VISIBLE, %d, %d, 94, 12\n'
OK = '    DEFPUSHBUTTON   "OK", IDOK, 7, 7, 50, 14\n'


def script(height, *controls):
    return HEAD % height + "".join(controls) + "END\n"


def run(tool, *args):
    return subprocess.run([sys.executable, tool, *args], capture_output=True, text=True)


def main(argv):
    tool = os.path.join(argv[1], 'tools', 'layout_pages.py')
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)

    # (name, script, the check passes, a word its complaint names)
    cases = [
        ("label above its combo", script(38, LABEL % ("Paper:", 10, 10, 7), COMBO % (11, 10, 17)), True, ""),
        ("label before its combo", script(38, LABEL % ("Paper:", 10, 10, 7), COMBO % (11, 114, 7)), True, ""),
        ("label alone", script(38, LABEL % ("Paper:", 10, 10, 7), CHECK % (12, 114, 7)), False, "label"),
        ("label far from its combo", script(60, LABEL % ("Paper:", 10, 10, 7), COMBO % (11, 10, 30)), False, "label"),
        ("controls over each other", script(38, CHECK % (12, 10, 7), CHECK % (13, 50, 10)), False, "overlap"),
        ("control outside", script(20, CHECK % (12, 10, 15)), False, "outside"),
        ("radio buttons in their group box",
         script(60, GROUP % (20, 10, 7, 36), RADIO % ("Portrait", 21, 16, 17, 82), RADIO % ("Landscape", 22, 16, 29, 82)), True, ""),
        # The 10-unit lock marker at a control's left: at the dialog's edge, or over the
        # control before it in its row.
        ("no room for a lock marker at the edge", script(38, CHECK % (12, 7, 7)), False, "marker"),
        ("a lock marker over its neighbour",
         script(38, CHECK % (12, 10, 7), COMBO % (13, 110, 7)), False, "marker"),
    ]
    with tempfile.TemporaryDirectory() as work:
        rc = os.path.join(work, 'ui.rc')
        for name, text, passes, word in cases:
            with open(rc, 'w', encoding='utf-8') as f:
                f.write(text)
            # Only the measuring: a script the layout would change is not what these cases test.
            result = run(tool, '--check', rc)
            measured = [l for l in result.stderr.splitlines() if 'not laid out' not in l]
            expect((not measured) == passes, '%s: %s' % (name, result.stderr or 'passes'))
            expect(word in result.stderr, '%s: the complaint does not say "%s"' % (name, word))

        # Laying out: the radio buttons go into their group box, the label above its combo,
        # OK to the bottom right; a second run changes nothing and the check passes.
        with open(rc, 'w', encoding='utf-8') as f:
            f.write(script(200, CHECK % (12, 10, 7), GROUP % (20, 114, 7, 12), RADIO % ("Portrait", 21, 218, 7, 94),
                           RADIO % ("Landscape", 22, 10, 25, 94), LABEL % ("Paper:", 10, 114, 25), COMBO % (11, 218, 25),
                           OK))
        result = run(tool, rc)
        expect(result.returncode == 0, 'laying out fails: ' + result.stderr)
        text = open(rc, encoding='utf-8').read()
        for shown in ('"Orientation", 20, "Button", BS_GROUPBOX | WS_CHILD | WS_VISIBLE, 114, 7, 94, 36',
                      '"Portrait", 21, "Button", BS_AUTORADIOBUTTON | WS_CHILD | WS_VISIBLE, 120, 17, 82, 10',
                      '"Landscape", 22, "Button", BS_AUTORADIOBUTTON | WS_CHILD | WS_VISIBLE, 120, 29, 82, 10',
                      '"Paper:", 10, "Static", SS_LEFT | WS_CHILD | WS_VISIBLE, 218, 7, 94, 10',
                      '"", 11, "ComboBox", CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, 218, 17, 94, 60',
                      'DEFPUSHBUTTON   "OK", IDOK, 263, 47, 50, 14', '1001 DIALOGEX 0, 0, 320, 68'):
            expect(shown in text, 'not in the laid-out script: ' + shown)
        expect(run(tool, '--check', rc).returncode == 0, 'the check fails on the result')
        expect(run(tool, rc).returncode == 0 and open(rc, encoding='utf-8').read() == text,
               'a second run changes the script')

        # Cells of two controls, the second under the first: a horizontal scroll bar under its
        # edit, and the list a check box switches on under the check box.
        cells = [
            ("scroll bar under its edit", (LABEL % ("Density:", 30, 10, 7), EDIT % (31, 114, 7), HBAR % (32, 218, 7)),
             ('"", 31, "Edit", WS_BORDER | WS_CHILD | WS_VISIBLE, 10, 17, 94, 12',
              '"", 32, "ScrollBar", SBS_HORZ | WS_CHILD | WS_VISIBLE, 10, 29, 94, 12')),
            ("list under its check box", (CHECK % (40, 218, 7), LIST % (41, 10, 25), CHECK % (42, 114, 25)),
             ('"Collate", 40, "Button", BS_AUTOCHECKBOX | WS_CHILD | WS_VISIBLE, 10, 7, 94, 12',
              '"", 41, "ListBox", WS_BORDER | WS_CHILD | WS_VISIBLE, 10, 19, 94, 36',
              '"Collate", 42, "Button", BS_AUTOCHECKBOX | WS_CHILD | WS_VISIBLE, 114, 7, 94, 12')),
        ]
        for name, controls, shown_lines in cells:
            with open(rc, 'w', encoding='utf-8') as f:
                f.write(script(200, *controls, OK))
            result = run(tool, rc)
            expect(result.returncode == 0, '%s: laying out fails: %s' % (name, result.stderr))
            text = open(rc, encoding='utf-8').read()
            for shown in shown_lines:
                expect(shown in text, '%s: not in the laid-out script: %s' % (name, shown))
            expect(run(tool, '--check', rc).returncode == 0, '%s: the check fails on the result' % name)

    for f in failures:
        print('FAILED: ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
