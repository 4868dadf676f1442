#!/usr/bin/env python3
"""scripts/check_reads.py on small trees of its own: it fails on a use of an unchecked read
in driver or host code, whatever its spelling (a second call in a listed function, a wrapper
of the driver's, a platform read, a call after a label, the read's address taken, a macro,
a header of any ending, the home's own functions other than the checked forms), names the use
by its file and function, and passes once each use is listed (wherever its line moves), made
by a checked form in its home, or only mentioned in a comment, a string or a declaration.

  check_reads_checks.py <project folder>
"""
import os
import subprocess
import sys
import tempfile

HOME_FILE = 'src/common/base/ini_files.cpp'
sys.path.insert(0, os.path.join(sys.argv[1] if len(sys.argv) > 1 else '.', 'scripts'))
import check_reads  # noqa: E402  (the reads it knows, for the case of each of them)

# One function a read, each calling its read once: every one of them must be named.
EVERY_READ = ''.join(f'int Use{i}() {{\n  return {read}(0, 0);\n}}\n' for i, read in enumerate(check_reads.UNCHECKED))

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
    ('a second call of a listed read in the same function',
     {'src/common/stored/a.cpp': 'int Count(const WCHAR* f) {\n  int n = ReadIniInt(u"s", u"a", 0, f);\n'
                                 '  return n + ReadIniInt(u"s", u"b", 0, f);\n}\n'},
     'src/common/stored/a.cpp | Count | ReadIniInt | a default is meant\n', True,
     ['a.cpp:3: ReadIniInt in Count', 'use 2 there']),
    ('two calls listed with a line each',
     {'src/common/stored/a.cpp': 'int Count(const WCHAR* f) {\n  int n = ReadIniInt(u"s", u"a", 0, f);\n'
                                 '  return n + ReadIniInt(u"s", u"b", 0, f);\n}\n'},
     'src/common/stored/a.cpp | Count | ReadIniInt | the first is meant\n'
     'src/common/stored/a.cpp | Count | ReadIniInt | the second is meant\n', False, []),
    ('every read the check knows, the platform\'s and the driver\'s wrappers',
     {'src/code32/ui2k/every.cpp': EVERY_READ}, '', True,
     [f'every.cpp:{3 * i + 2}: {read} in Use{i} ' for i, read in enumerate(check_reads.UNCHECKED)]),
    ('a label or a case before the call',
     {'src/common/stored/g.cpp': 'int Pick(int k, const WCHAR* f) {\n  switch (k) {\n'
                                 '    default: GetPrivateProfileIntW(u"s", u"k", 0, f);\n'
                                 '    case 1: return ReadIniInt(u"s", u"k", 0, f);\n  }\n'
                                 'again: ReadIniString(u"s", u"k", u"", 0, 0, f);\n  goto again;\n}\n'},
     '', True, ['g.cpp:3: GetPrivateProfileIntW in Pick', 'g.cpp:4: ReadIniInt in Pick',
                'g.cpp:6: ReadIniString in Pick']),
    ('a read through its address, as an argument and in a macro',
     {'src/common/stored/h.cpp': '#define READ_NUMBER ReadIniInt\nint Via(const WCHAR* f) {\n'
                                 '  auto read = &GetPrivateProfileIntW;\n  Each(ReadFeatureFromIni);\n'
                                 '  return read(u"s", u"k", 0, f);\n}\n'},
     '', True, ['h.cpp:1: ReadIniInt outside any function', 'h.cpp:3: GetPrivateProfileIntW in Via',
                'h.cpp:4: ReadFeatureFromIni in Via']),
    ('the endings of headers and sources: .hpp, .cc, .inl',
     {'src/common/stored/i.hpp': 'inline int A() { return GetProfileIntW(u"s", u"k", 0); }\n',
      'src/common/stored/i.cc': 'int B() { return GetPresetCount(nullptr); }\n',
      'tools/drvhost/i.inl': 'inline bool C(HKEY k) { return RegGetValueW(k, 0, 0, 0, 0, 0, 0) == 0; }\n'},
     '', True, ['i.hpp:1: GetProfileIntW in A', 'i.cc:1: GetPresetCount in B', 'i.inl:1: RegGetValueW in C']),
    ('the home\'s own functions other than the checked forms',
     {'src/common/base/file_ops.cpp': 'ReadAnswer LookAtFile(const WCHAR* p, DWORD* a) {\n'
                                      '  *a = GetFileAttributesW(p);\n  return ReadAnswer::kRead;\n}\n'
                                      'BOOL ClearReadOnly(const WCHAR* p) {\n  return GetFileAttributesW(p) != 0;\n}\n'},
     '', True, ['file_ops.cpp:6: GetFileAttributesW in ClearReadOnly']),
    ('declarations with attributes and over two lines, a qualified definition',
     {'src/common/outside/j.h': '[[nodiscard]] int IsBidiFlagSet(HANDLE printer, DriverContext* context);\n'
                                'static inline BOOL WINAPI\nGetProfileCount(DriverContext* c);\n',
      'src/common/outside/j.cpp': '#include "j.h"\nint kova::IsBidiFlagSet(HANDLE p, DriverContext* c) {\n'
                                  '  return 0;\n}\n'},
     '', False, []),
    ('a call at a statement\'s start after a declaration',
     {'src/common/outside/j.cpp': 'void Later(DriverContext* c) {\n  int a = 1;\n'
                                  '  IsBidiFlagSet(nullptr, c);\n}\n'},
     '', True, ['j.cpp:3: IsBidiFlagSet in Later']),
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
