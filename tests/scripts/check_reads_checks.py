#!/usr/bin/env python3
"""scripts/check_reads.py on small trees of its own: it fails on a call of an unchecked read
in driver or host code, names the call by its file and function, and passes once the call is
listed (wherever the call's line moves), in the checked home, or only mentioned in a comment,
a string or a declaration.

  check_reads_checks.py <project folder>
"""
import os
import subprocess
import sys
import tempfile

HOME_FILE = 'src/common/base/ini_files.cpp'

# (what, {path: text}, list text, fails, words the output must hold)
CASES = [
    ('a call outside the home and the list',
     {'src/common/stored/a.cpp': 'int Count(const WCHAR* f) {\n  return ReadIniInt(u"s", u"k", 0, f);\n}\n'},
     '', True, ['src/common/stored/a.cpp:2: ReadIniInt in Count']),
    ('the same call listed by its file and function',
     {'src/common/stored/a.cpp': 'int Count(const WCHAR* f) {\n  return ReadIniInt(u"s", u"k", 0, f);\n}\n'},
     'src/common/stored/a.cpp | Count | ReadIniInt | a default is meant\n', False, []),
    ('the listed call moved down by other edits',
     {'src/common/stored/a.cpp': '// new\nint Other() { return 1; }\n\nint Count(const WCHAR* f) {\n'
                                 '  const int n = 1;\n  return n + ReadIniInt(u"s", u"k", 0, f);\n}\n'},
     'src/common/stored/a.cpp | Count | ReadIniInt | a default is meant\n', False, []),
    ('a listed function, another function unlisted',
     {'src/code32/ui2k/b.cpp': 'namespace {\nvoid Show(HWND w) {\n  if (GetFileAttributesW(u"x") != 0) Paint(w);\n}\n'
                               '}  // namespace\nBOOL Save(Owner::Kind k) {\n  return GetPresetCount(nullptr) > 0;\n}\n'},
     'src/code32/ui2k/b.cpp | Show | GetFileAttributesW | display only\n', True, ['b.cpp:7: GetPresetCount in Save']),
    ('a method of a class and a host file',
     {'tools/drvhost/c.cpp': 'bool Lister::Next() {\n  return RegQueryValueExW(k, n, 0, 0, 0, 0) == 0;\n}\n'},
     '', True, ['tools/drvhost/c.cpp:2: RegQueryValueExW in Lister::Next']),
    ('the home itself, a comment, a string and a declaration',
     {HOME_FILE: 'INT ReadIniInt(const WCHAR* s) {\n  return GetPrivateProfileIntW(s, 0, 0, 0);\n}\n',
      'src/common/base/d.h': '// ReadIniString(section, ...) answers the default\n'
                             'DWORD ReadIniString(const WCHAR* section, WCHAR* b);\nint GetStampCount(DriverContext* c);\n',
      'src/common/base/d.cpp': 'const char* k = "GetFileAttributesW(";\n/* GetPrinterDataW(h) */\n'},
     '', False, []),
    ('the looks that answer a failed look as an answer: PathExists and FileExists',
     {'src/code32/ui2k/f.cpp': 'bool Keep(const WCHAR* p) {\n  return PathExists(p) && FileExists(p);\n}\n'},
     'src/code32/ui2k/f.cpp | Keep | FileExists | display only\n', True,
     ['f.cpp:2: PathExists in Keep']),
    ('a code outside the scanned folders',
     {'src/platform/kernel/e.cpp': 'void F() { GetFileAttributesW(u"x"); }\n'}, '', False, []),
    ('an entry that no call matches is named, not failed',
     {'src/common/stored/a.cpp': 'int F() { return 0; }\n'},
     'src/common/stored/a.cpp | Gone | ReadIniInt | was here\n', False, ['no such call any more', 'Gone']),
    ('a list line without its reason',
     {'src/common/stored/a.cpp': 'int F() { return 0; }\n'},
     'src/common/stored/a.cpp | F | ReadIniInt |\n', True, ['not "file | function | read | why"']),
]


def run(project, files, listed):
    with tempfile.TemporaryDirectory() as root:
        for folder in ('src/common', 'src/code32', 'tools/drvhost'):
            os.makedirs(os.path.join(root, folder))
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        list_path = os.path.join(root, 'reads.txt')
        with open(list_path, 'w') as f:
            f.write('# the list\n' + listed)
        result = subprocess.run([sys.executable, os.path.join(project, 'scripts', 'check_reads.py'), root,
                                 '--list', list_path], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


def main():
    project = sys.argv[1]
    failures = []
    for what, files, listed, fails, words in CASES:
        code, said = run(project, files, listed)
        if (code != 0) != fails:
            failures.append(f'{what}: exit {code}, expected {"a failure" if fails else "0"}:\n{said}')
        for word in words:
            if word not in said:
                failures.append(f'{what}: the output lacks "{word}":\n{said}')
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
