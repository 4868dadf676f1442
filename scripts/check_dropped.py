#!/usr/bin/env python3
"""No answer of a call is dropped by a cast.

Every function of the driver and the host that answers whether it did its work is declared
[[nodiscard]], and the build refuses a call that drops its answer (-Werror=unused-result). A
cast to void would still silence the compiler, so this check refuses it in the driver's, the
host's and the platform's code: `(void)Call(...)`, `static_cast<void>(Call(...))` and
`std::ignore = Call(...)`. A drop that is meant is written DropAnswer(Call(...), "why")
(src/common/base/dropped_answer.h), so that it shows with its reason; the platform, which
cannot see that header, handles each answer it gets. A cast of a plain name (an unused
parameter, `(void)size;`) is not a call and is not refused.

Usage: check_dropped.py [ROOT]
"""
import os
import re
import sys

SCANNED = ('src/common', 'src/code32', 'src/platform', 'tools/drvhost', 'tools/outside')
SOURCE_ENDINGS = ('.cpp', '.h', '.hpp', '.cc', '.cxx', '.inl', '.inc')
# A callee: a name, a qualified name or a member reached through . or ->, then its parentheses.
CALLEE = r'[A-Za-z_~][\w]*(?:\s*(?:::|\.|->)\s*~?[A-Za-z_]\w*)*\s*(?:<[^;()]*>\s*)?\('
DROPS = (
    ('a cast to void', re.compile(r'\(\s*void\s*\)\s*\(?\s*' + CALLEE)),
    ('a static_cast to void', re.compile(r'static_cast\s*<\s*void\s*>\s*\(\s*' + CALLEE)),
    ('an assignment to std::ignore', re.compile(r'\bstd\s*::\s*ignore\s*=\s*' + CALLEE)),
)
LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                     re.DOTALL)


def strip(text):
    """The text with comments and literals blanked, lines kept."""
    return LITERAL.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def drops(root):
    found = []
    for top in SCANNED:
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    code = strip(f.read())
                for what, pattern in DROPS:
                    for match in pattern.finditer(code):
                        line = code.count('\n', 0, match.start()) + 1
                        relative = os.path.relpath(path, root).replace(os.sep, '/')
                        found.append(f'{relative}:{line}: {what} drops the answer of a call')
    return sorted(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = drops(root)
    for line in found:
        print(line)
    if found:
        print(f'check_dropped: {len(found)} answer(s) dropped by a cast; use the answer, or write '
              'DropAnswer(call, "why") where the drop is meant (src/common/base/dropped_answer.h)')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
