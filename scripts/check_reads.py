#!/usr/bin/env python3
"""The reads of stored state go through their checked home.

A read whose answer decides a write, a question or a message must tell a read that failed
from a value that is not there: the platform's reads of stored state (the profile reads, the
registry and printer-data reads and enumerations, the looks at a file and the listings of a
folder) and the driver's reads and wrappers built on them (ReadIniInt, PathExists,
GetPrinterDataValue, the list counts, ReadFeatureFromIni, IsBidiFlagSet, ...) answer a
default for both. Their checked forms are the home: ReadIniIntChecked and ReadIniStringChecked
(src/common/base/ini_files.*), LookAtFile (base/file_ops.*), ReadPrinterDataChecked and
ReadHklmValueChecked (base/printer_data_read.*), ReadPresetCount, ReadQualityCount,
ReadStampCountChecked, ReadProfileCount, ReadFeatureFromIniChecked, BidiFlagState,
BidiCacheIniState, ... .

This check reads every source of the driver and the host (src/common, src/code32,
tools/drvhost; every C++ ending) and fails listing each use of an unchecked read: a call
(after a label or a case as anywhere), its address taken, a macro naming it; only the read's
own declarations and definitions are no use. In the home's files only the checked forms and
the unchecked forms' own definitions may use them. Every other use must be listed
(scripts/unchecked_reads.txt: one use a line, `file | function | read | why a default is
meant there`; a second call in the same function needs a second line). A use is found by the
function it is made in, not by its line, so that edits elsewhere in a file leave the list
standing; the list's lines that match no use any more are named too (not a failure).

Usage: check_reads.py [ROOT] [--list FILE]
  ROOT: the project folder; by default this script's parent
  FILE: the list of the uses that keep an unchecked read (by default ROOT/scripts/unchecked_reads.txt)
"""
import argparse
import os
import re
import sys

# The reads that answer a default for a read that failed as for a value that is not there: the
# platform's reads of stored state (profiles, registry, printer data, a file's attributes, a
# folder's listing) and the driver's own reads and wrappers built on them that answer the same way.
# (The platform's reads that answer a failure plainly, ReadFile, GetPrinterW, GetJobW, ..., have
# no value-not-there answer to mistake; dropping their answer is the compiler's business.)
PLATFORM_READS = (
    'GetPrivateProfileIntW', 'GetPrivateProfileIntA', 'GetPrivateProfileStringW', 'GetPrivateProfileStringA',
    'GetPrivateProfileSectionW', 'GetPrivateProfileSectionA', 'GetPrivateProfileSectionNamesW',
    'GetProfileIntW', 'GetProfileStringW',
    'GetFileAttributesW', 'GetFileAttributesA', 'GetFileAttributesExW',
    'FindFirstFileW', 'FindFirstFileA', 'FindNextFileW', 'FindNextFileA',
    'RegQueryValueExW', 'RegQueryValueExA', 'RegGetValueW', 'RegEnumValueW', 'RegEnumKeyExW', 'RegQueryInfoKeyW',
    'GetPrinterDataW', 'GetPrinterDataExW', 'EnumPrinterDataW',
)
DRIVER_READS = (
    'ReadIniInt', 'ReadIniString', 'PathExists', 'FileExists',
    'GetPrinterDataValue', 'ReadHklmValue', 'ReadDriverRegistryValue', 'ReadHklmValueNoReserved',
    'GetPresetCount', 'GetQualityCount', 'GetStampCount', 'GetSharedStampCount', 'ReadStampCount',
    'GetProfileCount', 'GetProfileDefaultCount', 'GetProfileMax', 'ReadCountKey', 'ReadUserListValue',
    'ReadFeatureFromIni', 'ReadFeatureFromPrinterData',
    'IsBidiFlagSet', 'HasBidiCacheIni', 'IsBidiCacheIniSet', 'ReadCachedBidiFlag', 'CanWriteBidiPrinterData',
)
UNCHECKED = PLATFORM_READS + DRIVER_READS
# The folders whose code is the driver's and the host's.
SCANNED = ('src/common', 'src/code32', 'tools/drvhost')
# The home: the files that make the checked forms out of the unchecked reads, and in each the
# functions that may use them (the checked forms, and the unchecked forms' own definitions);
# every other use in these files is checked as anywhere else.
HOME = {
    'src/common/base/ini_files.cpp': {'ReadIniInt', 'ReadIniString', 'ReadIniIntChecked', 'ReadIniStringChecked',
                                      'ReadIniSectionChecked'},
    'src/common/base/file_ops.cpp': {'PathExists', 'LookAtFile'},
    'src/common/base/printer_data_read.cpp': {'GetPrinterDataValue', 'ReadHklmValue', 'ReadDriverRegistryValue',
                                              'ReadPrinterDataChecked', 'ReadPrinterDataExChecked',
                                              'ReadHklmValueChecked'},
}
SOURCE_ENDINGS = ('.cpp', '.h', '.hpp', '.cc', '.cxx', '.hh', '.inl', '.inc', '.ipp', '.tcc')
# Every mention of a read's name is a use of it (a call, its address taken, a macro naming it),
# unless it is the read's own declaration or definition.
USE = re.compile(r'\b(' + '|'.join(UNCHECKED) + r')\b')
# What may stand before a function's name where it is declared or defined (from the last ';', '{'
# or '}' on): attributes, specifiers and its type alone, then maybe the name's qualifiers.
DECLARATION_PREFIX = re.compile(
    r'^(?:(?:public|private|protected)\s*:(?!:)\s*)?(?:template\s*<[^;{}]*>\s*)?'
    r'(?:\[\[[^\]]*\]\]\s*|__declspec\s*\([^()]*\)\s*)*'
    r'(?:[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*(?:<[^;{}]*>)?(?:\s|\*|&(?!&))+)+'
    r'(?:[A-Za-z_]\w*::)*$')
NOT_A_TYPE = {'return', 'else', 'case', 'default', 'throw', 'co_return', 'co_await', 'co_yield', 'do', 'goto',
              'new', 'delete', 'sizeof', 'not', 'and', 'or', 'compl', 'bitand', 'bitor', 'xor', 'using', 'typedef',
              'define'}
# The opening of a function's body: its name, its parameters, qualifiers, then a brace.
FUNCTION_OPENING = re.compile(r'(~?[A-Za-z_][\w]*(?:::~?[A-Za-z_]\w*)*)\s*\(([^;{}()]|\([^;{}()]*\))*\)\s*'
                              r'(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->\s*[\w:<>*&\s]+?)?\s*'
                              r'(?::[^;{}]*?)?\{')
KEYWORDS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'alignof', 'decltype', 'static_assert',
            'defined', 'noexcept', 'requires'}


# A comment, a raw string, a string or a character literal, as the compiler reads them.
LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                     re.DOTALL)


def strip(text):
    """The text with its comments and the insides of its string and character literals
    blanked (lengths and lines kept), so that neither a mention nor a brace inside one counts."""
    def blank(match):
        inside = re.sub(r'[^\n]', ' ', match.group(0))
        if match.group(0)[0] in '"\'R':
            return match.group(0)[0] + inside[1:-1] + match.group(0)[-1]
        return inside
    return LITERAL.sub(blank, text)


def functions(code):
    """(start, end, name) of each function body of the (stripped) code."""
    closing, open_at = {}, []
    for i, c in enumerate(code):
        if c == '{':
            open_at.append(i)
        elif c == '}' and open_at:
            closing[open_at.pop()] = i
    found = []
    for match in FUNCTION_OPENING.finditer(code):
        name = match.group(1)
        if name.split('::')[-1] in KEYWORDS:
            continue
        opening = match.end() - 1
        found.append((opening, closing.get(opening, len(code)), name))
    return found


def enclosing(bodies, position):
    """The name of the innermost function whose body holds the position ('' outside any)."""
    best = None
    for start, end, name in bodies:
        if start < position <= end and (best is None or start > best[0]):
            best = (start, name)
    return best[1] if best else '-'


def is_declaration(code, match):
    """Whether the name matched is declared or defined there rather than used."""
    position = match.start()
    line_start = code.rfind('\n', 0, position) + 1
    if code[line_start:position].lstrip().startswith('#'):
        return False  # a macro naming the read uses it
    start = max(code.rfind(c, 0, position) for c in ';{}') + 1
    # The preprocessor's lines between are no part of the declaration.
    lines = [line for line in code[start:position].split('\n') if not line.lstrip().startswith('#')]
    before = ' '.join(' '.join(lines).split())
    words = set(re.findall(r'[A-Za-z_]\w*', before))
    if not before or words & NOT_A_TYPE:
        return False
    if not code[match.end():].lstrip().startswith('('):
        return False  # a declaration names its parameters next
    return bool(DECLARATION_PREFIX.match(before + ' ') or DECLARATION_PREFIX.match(before))


def uses(root):
    """(file, function, read, line) of each use of an unchecked read outside its home's functions."""
    found = []
    for top in SCANNED:
        for directory, folders, names in os.walk(os.path.join(root, top)):
            folders.sort()
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, '/')
                with open(path, encoding='utf-8', errors='replace') as f:
                    code = strip(f.read())
                bodies = None
                for match in USE.finditer(code):
                    if is_declaration(code, match):
                        continue
                    if bodies is None:
                        bodies = functions(code)
                    function = enclosing(bodies, match.start())
                    if function.split('::')[-1] in HOME.get(relative, ()):
                        continue  # a checked form, or an unchecked one, made in its home
                    found.append((relative, function, match.group(1), code.count('\n', 0, match.start()) + 1))
    return found


def read_list(path):
    """{(file, function, read): number of lines} of the list (one line a use), and the problems of its lines."""
    entries, problems = {}, []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith('#'):
                continue
            parts = [p.strip() for p in text.split('|')]
            if len(parts) != 4 or not all(parts[:3]) or not parts[3]:
                problems.append(f'{path}:{number}: not "file | function | read | why": {text}')
                continue
            if parts[2] not in UNCHECKED:
                problems.append(f'{path}:{number}: {parts[2]} is not an unchecked read this check knows')
                continue
            key = (parts[0], parts[1], parts[2])
            entries[key] = entries.get(key, 0) + 1
    return entries, problems


def check(root, list_path):
    entries, problems = read_list(list_path)
    seen = {}
    for file, function, read, line in uses(root):
        key = (file, function, read)
        seen[key] = seen.get(key, 0) + 1
        if seen[key] <= entries.get(key, 0):
            continue
        where = f'in {function}' if function != '-' else 'outside any function'
        again = (f' (use {seen[key]} there; the list has {entries[key]} line(s) for it, one a use)'
                 if key in entries else '')
        problems.append(f'{file}:{line}: {read} {where} is an unchecked read{again}: use its checked form '
                        f'(see scripts/check_reads.py), or list it in {os.path.relpath(list_path, root)} '
                        f'as "{file} | {function} | {read} | <why a default is meant there>"')
    stale = [f'{file} | {function} | {read}' for (file, function, read), n in sorted(entries.items())
             if seen.get((file, function, read), 0) < n]
    return problems, stale


def main():
    parser = argparse.ArgumentParser(description='The reads of stored state go through their checked home.')
    parser.add_argument('root', nargs='?', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the project folder (by default this script's parent)")
    parser.add_argument('--list', help='the list of calls that keep an unchecked read')
    arguments = parser.parse_args()
    list_path = arguments.list or os.path.join(arguments.root, 'scripts', 'unchecked_reads.txt')
    problems, stale = check(arguments.root, list_path)
    for entry in stale:
        print(f'reads: listed, but no such call any more (remove it from the list): {entry}', file=sys.stderr)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f'reads: {len(problems)} problem(s); a read whose answer decides a write, a question or a message '
              'tells a read that failed from a value that is not there', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
