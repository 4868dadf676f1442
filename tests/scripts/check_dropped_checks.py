#!/usr/bin/env python3
"""scripts/check_dropped.py on small trees of its own: it fails on an answer dropped by a cast
in the driver's, the host's or the platform's code, names the file and line, and passes the
named form, a cast of a plain name, and a mention in a comment or a string.

  check_dropped_checks.py <project folder>
"""
import os
import subprocess
import sys
import tempfile

# (what, {path: text}, fails, words the output must hold)
CASES = [
    ('a cast to void of a call', {'src/common/stored/a.cpp': 'void F() {\n  (void)WriteIniString(s, k, v, f);\n}\n'},
     True, ['src/common/stored/a.cpp:2: a cast to void']),
    ('a cast to void of a member call through a pointer',
     {'tools/drvhost/b.cpp': 'void F(Batch* b) {\n  (void) b->Add(1);\n}\n'}, True, ['tools/drvhost/b.cpp:2']),
    ('a cast of a qualified call in parentheses',
     {'src/code32/ui2k/c.h': 'inline void F() { (void)(ns::Store(1)); }\n'}, True, ['src/code32/ui2k/c.h:1']),
    ('a static_cast to void', {'src/platform/kernel/d.cpp': 'void F() { static_cast<void>(DeleteFileW(p)); }\n'},
     True, ['src/platform/kernel/d.cpp:1: a static_cast to void']),
    ('std::ignore', {'src/common/base/e.cc': 'void F() {\n\n  std::ignore = Save(1);\n}\n'},
     True, ['src/common/base/e.cc:3: an assignment to std::ignore']),
    ('a template call cast away', {'src/common/base/g.inl': 'void F() { (void)Take<int>(1); }\n'}, True, ['g.inl:1']),
    ('the named form, a plain name cast, a comment and a string',
     {'src/common/base/f.cpp': 'void F(int size) {\n  (void)size;\n  static_cast<void>(size);\n'
                               '  DropAnswer(CloseHandle(h), "released only");\n  // (void)Write(x);\n'
                               '  const char* t = "(void)Write(x)";\n}\n'},
     False, []),
    ('a file outside the scanned folders', {'tests/common/h.cpp': 'void F() { (void)Write(1); }\n'}, False, []),
]


def run(project, files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        result = subprocess.run([sys.executable, os.path.join(project, 'scripts', 'check_dropped.py'), root],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


def main():
    project = sys.argv[1]
    failures = []
    for what, files, fails, words in CASES:
        code, said = run(project, files)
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
