#!/usr/bin/env python3
"""The floors of the common code: a folder of src/common uses only its own floor and those below it.

Reads the floor order from src/common/floors.txt (one folder a line, bottom first), scans
every `#include "folder/..."` line of the files under src/common, and fails listing each
include that goes up a floor, each cycle between folders and each folder the table lacks;
each file name (without its extension) that stands on two floors, and each source that
holds no code (only comments, includes and namespace lines).

Given a build folder, it also reads the built objects of the common library with `nm` and
fails listing
  - each use that goes up a floor: a function or object defined in an object of one folder
    and used by an object of a folder on a lower floor;
  - each declaration away from its code: a function declared in a header of one folder
    whose definition (found by the function's bare name) is built in another folder;
  - each object of the common library that defines nothing others can use;
  - each header anywhere under src/ (outside the Windows-shaped and steering headers the
    platform library exports) that declares a function built from another folder, read from
    every object the build made of a source under src/;
and prints the first two figures (`calls up: N  split headers: M`). An object whose source
file is gone (left behind in the build folder by a rebuild) is not read.

Usage: check_floors.py [ROOT] [--build BUILD_DIR]
  ROOT: the project folder; by default this script's parent
  BUILD_DIR: a CMake build folder of the project, with the common library built
"""
import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.c', '.inc')
# Where CMake puts the objects of the common library, inside a build folder.
OBJECTS = os.path.join('src', 'common', 'CMakeFiles', 'kovacommon.dir')
# The kinds of symbol `nm` lists as defined by an object and seen from others: code, data,
# zeroed data and constants.
DEFINED_KINDS = ('T', 'D', 'B', 'R')
# A function declared in a header: a line that starts with its return type, then a capitalised
# name, its parameters and no body.
DECLARATION = re.compile(r'''
    ^[A-Za-z_][\w:<>*&,\s]*?          # the return type and its qualifiers
    \b([A-Z]\w+)\s*                   # the function's name
    \([^;{}]*\)\s*                    # its parameters
    (?:const\s*)?(?:noexcept\s*)?;    # and a semicolon where a body would stand
''', re.MULTILINE | re.VERBOSE)
# The bare name of a demangled function: `Name` of `kova::Owner::Name(int)`.
BARE_NAME = re.compile(r'(?:[\w:]+::)?(\w+)\(')
# The ABI tag the demangler writes between a name and its parameters (`Name[abi:cxx11](`).
ABI_TAG = re.compile(r'\[abi:\w+\]')


def bare_name(symbol):
    match = BARE_NAME.match(ABI_TAG.sub('', symbol))
    return match.group(1) if match else None


def read_floors(common):
    floors = []
    with open(os.path.join(common, 'floors.txt'), encoding='utf-8') as table:
        for line in table:
            name = line.split('#', 1)[0].strip()
            if name:
                floors.append(name)
    return floors


def scan(common):
    """(folder, included folder, file, line number) for every include of another folder."""
    edges = []
    for folder in sorted(os.listdir(common)):
        path = os.path.join(common, folder)
        if not os.path.isdir(path):
            continue
        for directory, _, names in os.walk(path):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                file = os.path.join(directory, name)
                with open(file, encoding='utf-8', errors='replace') as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if match and match.group(1) != folder and os.path.isdir(os.path.join(common, match.group(1))):
                            edges.append((folder, match.group(1), os.path.relpath(file, common), number))
    return edges


def cycles(edges):
    """Each cycle of the folder graph, found once (as a list of folders)."""
    graph = {}
    for a, b, _, _ in edges:
        graph.setdefault(a, set()).add(b)
    found, seen = [], set()

    def walk(start, node, trail):
        for nxt in sorted(graph.get(node, ())):
            if nxt == start:
                key = frozenset(trail)
                if key not in seen:
                    seen.add(key)
                    found.append(trail + [start])
            elif nxt not in trail and nxt > start:
                walk(start, nxt, trail + [nxt])

    for start in sorted(graph):
        walk(start, start, [start])
    return found


def check(root):
    common = os.path.join(root, 'src', 'common')
    floors = read_floors(common)
    problems = []
    folders = sorted(f for f in os.listdir(common) if os.path.isdir(os.path.join(common, f)))
    for folder in folders:
        if folder not in floors:
            problems.append(f'src/common/{folder}/ is on no floor: add it to src/common/floors.txt')
    for name in floors:
        if name not in folders:
            problems.append(f'src/common/floors.txt names {name}/, which does not exist')
    edges = scan(common)
    rank = {name: i for i, name in enumerate(floors)}
    for a, b, file, number in edges:
        if a in rank and b in rank and rank[b] > rank[a]:
            problems.append(f'src/common/{file}:{number}: {a}/ includes {b}/, a floor above it')
    for cycle in cycles(edges):
        problems.append('folder cycle: ' + ' -> '.join(cycle))
    problems += names_on_two_floors(common, floors)
    problems += sources_without_code(common, floors)
    return problems


def floor_files(common, floors):
    """(floor, path from src/common) of every header and source of a floor's folder."""
    found = []
    for floor in floors:
        for directory, _, names in os.walk(os.path.join(common, floor)):
            for name in names:
                if name.endswith(('.h', '.cpp')):
                    found.append((floor, os.path.relpath(os.path.join(directory, name), common).replace(os.sep, '/')))
    return sorted(found)


def names_on_two_floors(common, floors):
    """A file name (without its extension) that stands on two floors names two things."""
    where = {}
    for floor, relative in floor_files(common, floors):
        where.setdefault(os.path.splitext(os.path.basename(relative))[0], {}).setdefault(floor, relative)
    return [f'the name {name} stands on {len(found)} floors: '
            + ', '.join(f'src/common/{relative}' for relative in found.values())
            for name, found in sorted(where.items()) if len(found) > 1]


# What a source may hold besides code: comments, preprocessor lines, namespace openings and
# closing braces.
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.DOTALL)
NOT_CODE = re.compile(r'^\s*(?:#.*|namespace(?:\s+[\w:]+)?\s*\{\s*|\}\s*;?|)$')


def sources_without_code(common, floors):
    """A source whose every line is a comment, a preprocessor line or a namespace line."""
    problems = []
    for floor, relative in floor_files(common, floors):
        if not relative.endswith('.cpp'):
            continue
        with open(os.path.join(common, relative), encoding='utf-8', errors='replace') as f:
            text = COMMENT.sub('', f.read())
        if all(NOT_CODE.match(line) for line in text.splitlines()):
            problems.append(f'src/common/{relative} holds no code: remove it')
    return problems


def built_objects(common, objects, floors):
    """(folder, object path from the objects folder) of each object built from a source of a
    floor's folder. A rebuild leaves the objects of deleted sources behind: an object whose
    source (src/common/<folder>/<name>.cpp for <folder>/<name>.cpp.o) is gone is not taken."""
    found = []
    for directory, _, names in os.walk(objects):
        for name in names:
            if not name.endswith('.o'):
                continue
            relative = os.path.relpath(os.path.join(directory, name), objects)
            folder = relative.split(os.sep)[0]
            if folder == 'Unity':
                folder = unity_batch_folder(common, os.path.join(directory, name[:-len('.o')]))
                if folder in floors:
                    found.append((folder, relative))
            elif folder in floors and os.path.isfile(os.path.join(common, relative[:-len('.o')])):
                found.append((folder, relative))
    return sorted(found)


UNITY_BATCH = re.compile(r'^unity_x([a-z]+)_\d+_cxx\.cxx$')
UNITY_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def unity_batch_folder(common, batch):
    """The folder of a unity batch (a build that compiles one folder's files as one unit,
    Unity/unity_x<folder>_<n>_cxx.cxx): None when the batch file is gone, holds a source that is
    gone or one of another folder."""
    match = UNITY_BATCH.match(os.path.basename(batch))
    if not match or not os.path.isfile(batch):
        return None
    folder = match.group(1)
    sources = []
    with open(batch, encoding='utf-8', errors='replace') as text:
        for line in text:
            include = UNITY_INCLUDE.match(line)
            if include:
                sources.append(include.group(1))
    inside = os.path.join(os.path.realpath(common), folder) + os.sep
    if not sources or any(not os.path.isfile(s) or not os.path.realpath(s).startswith(inside) for s in sources):
        return None
    return folder


def read_symbols(objects, relatives):
    """{object: (defined, used)}: the demangled symbols each object defines for others and those
    it uses, read with one run of `nm` (from the objects folder, each line led by its object)."""
    result = subprocess.run(['nm', '-A', '-C', *relatives], cwd=objects, capture_output=True, text=True)
    if result.returncode != 0:
        raise OSError(f'nm in {objects}: {result.stderr.strip()}')
    symbols = {relative: (set(), set()) for relative in relatives}
    for line in result.stdout.splitlines():
        relative, _, entry = line.partition(':')
        if relative not in symbols:
            raise OSError(f'nm in {objects}: a line of no object read: {line}')
        defined, used = symbols[relative]
        text = entry.strip()
        if text.startswith('U '):
            used.add(text[2:].strip())
            continue
        parts = entry.split(' ', 2)
        if len(parts) == 3 and parts[1] in DEFINED_KINDS:
            defined.add(parts[2])
        elif len(parts) == 3 and (parts[1].isupper() and parts[1] != 'U' or parts[1] in 'ui'):
            # weak and other global definitions: the object defines something, though no
            # floor is reckoned by it
            defined.add(OTHER_DEFINITION)
    return symbols


# Stands in the defined set of an object for a global definition of another kind than
# DEFINED_KINDS (a weak or unique symbol).
OTHER_DEFINITION = ' other definition'



def source_of(relative):
    return 'src/common/' + relative[:-len('.o')].replace(os.sep, '/')


def check_objects(root, build):
    """(problems, uses up, split declarations) found in the built objects of the common library;
    no figures (None) where the objects cannot be read."""
    common = os.path.join(root, 'src', 'common')
    floors = read_floors(common)
    rank = {name: i for i, name in enumerate(floors)}
    objects = os.path.join(build, OBJECTS)
    built = built_objects(common, objects, rank)
    if not built:
        return [f'{objects}: no objects of the common library; build it first'], None, None

    home = {}    # symbol: (folder, source) of the object that defines it
    uses = []    # (symbol, folder, source) for each symbol an object uses
    try:
        symbols = read_symbols(objects, [relative for _, relative in built])
    except OSError as error:
        return [f'the objects of the common library cannot be read: {error}'], None, None
    empty = []
    for folder, relative in built:
        defined, used = symbols[relative]
        if not defined:
            empty.append(f'{source_of(relative)}: its object defines nothing')
        for symbol in defined - {OTHER_DEFINITION}:
            home.setdefault(symbol, (folder, source_of(relative)))
        uses.extend((symbol, folder, source_of(relative)) for symbol in used)

    calls_up = []
    for symbol, folder, source in sorted(uses):
        if symbol in home and rank[home[symbol][0]] > rank[folder]:
            upper, definition = home[symbol]
            calls_up.append(f'{source}: {folder}/ uses {symbol.split("(")[0]}, defined in {definition} '
                            f'({upper}/, a floor above it)')

    code = {}    # bare function name: (folder, source) of each object defining a function so named
    for symbol, home_of_symbol in home.items():
        name = bare_name(symbol)
        if name:
            code.setdefault(name, set()).add(home_of_symbol)
    split = []
    for directory, _, names in os.walk(common):
        for name in sorted(names):
            if not name.endswith('.h'):
                continue
            path = os.path.join(directory, name)
            header = os.path.relpath(path, common).replace(os.sep, '/')
            folder = header.split('/')[0]
            if folder not in rank:
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for match in DECLARATION.finditer(text):
                homes = code.get(match.group(1), set())
                if homes and folder not in {home_folder for home_folder, _ in homes}:
                    line = text.count('\n', 0, match.start(1)) + 1
                    sources = ', '.join(sorted(source for _, source in homes))
                    split.append(f'src/common/{header}:{line}: {match.group(1)} is declared in {folder}/ '
                                 f'and defined in {sources}')
    return calls_up + split + empty, len(calls_up), len(split)


# The headers the platform library exports (the Windows-shaped API and the steering API): they
# declare what the platform's folders define, as a system's own headers do.
EXPORTED_HEADERS = ('src/platform/include/', 'src/platform/steering/')


def unit_of(folder):
    """The folder a header's code belongs in: a floor of the common library, or the header's
    own folder elsewhere under src/."""
    parts = folder.split('/')
    if parts[:2] == ['src', 'common'] and len(parts) > 2:
        return '/'.join(parts[:3])
    return folder


def source_objects(root, build):
    """(folder of its sources from the project folder, object path) of each object the build
    made of sources under src/; a unity batch counts when all its sources are of one folder."""
    found = []
    real_root = os.path.realpath(root)
    for directory, _, names in os.walk(os.path.join(build, 'src')):
        for name in sorted(names):
            if not name.endswith('.o'):
                continue
            path = os.path.join(directory, name)
            owner, marker, inside = os.path.relpath(path, build).replace(os.sep, '/').partition('/CMakeFiles/')
            if not marker or '/' not in inside:
                continue
            relative = inside.split('/', 1)[1][:-len('.o')]
            if relative.startswith('Unity/'):
                sources = []
                with open(path[:-len('.o')], encoding='utf-8', errors='replace') as text:
                    for line in text:
                        include = UNITY_INCLUDE.match(line)
                        if include:
                            sources.append(include.group(1))
            else:
                sources = [os.path.join(root, owner, relative.replace('__', '..'))]
            folders = set()
            for source in sources:
                real = os.path.realpath(source)
                if not os.path.isfile(real) or not real.startswith(real_root + os.sep):
                    folders = set()
                    break
                folders.add(os.path.dirname(os.path.relpath(real, real_root)).replace(os.sep, '/'))
            if len(folders) == 1 and next(iter(folders)).startswith('src/'):
                found.append((next(iter(folders)), path))
    return sorted(found)


def check_source_headers(root, build):
    """Each header under src/ that declares a function built only from another folder (the
    headers of the common library for code outside it: check_objects reads those within)."""
    code = {}    # bare function name: the folders building a function so named
    built = source_objects(root, build)
    for start in range(0, len(built), 200):
        batch = built[start:start + 200]
        result = subprocess.run(['nm', '-A', '-C', '--defined-only', *[path for _, path in batch]],
                                capture_output=True, text=True)
        if result.returncode != 0:
            return [f'the objects under {build} cannot be read: {result.stderr.strip()}']
        folder_of = {path: folder for folder, path in batch}
        for line in result.stdout.splitlines():
            path, _, entry = line.partition(':')
            parts = entry.split(' ', 2)
            if len(parts) == 3 and parts[1] == 'T' and path in folder_of:
                name = bare_name(parts[2])
                if name:
                    code.setdefault(name, set()).add(unit_of(folder_of[path]))
    problems = []
    for directory, _, names in sorted(os.walk(os.path.join(root, 'src'))):
        for name in sorted(names):
            if not name.endswith('.h'):
                continue
            header = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, '/')
            if header.startswith(EXPORTED_HEADERS):
                continue
            unit = unit_of(os.path.dirname(header))
            with open(os.path.join(root, header), encoding='utf-8', errors='replace') as f:
                text = f.read()
            for match in DECLARATION.finditer(text):
                homes = code.get(match.group(1), set())
                if unit.startswith('src/common/') and all(home.startswith('src/common/') for home in homes):
                    continue
                if homes and unit not in homes:
                    line = text.count('\n', 0, match.start(1)) + 1
                    problems.append(f'{header}:{line}: {match.group(1)} is declared in {unit}/ and built '
                                    f'from {", ".join(sorted(h + "/" for h in homes))}')
    return problems


def main():
    parser = argparse.ArgumentParser(description='The floors of the common code (src/common/floors.txt).')
    parser.add_argument('root', nargs='?', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help='the project folder (by default this script\'s parent)')
    parser.add_argument('--build', metavar='BUILD_DIR',
                        help='a build folder: also check the built objects of the common library')
    arguments = parser.parse_args()
    problems = check(arguments.root)
    calls_up = split = None
    if arguments.build:
        found, calls_up, split = check_objects(arguments.root, arguments.build)
        problems += found + check_source_headers(arguments.root, arguments.build)
    for problem in problems:
        print(problem, file=sys.stderr)
    if calls_up is not None:
        print(f'calls up: {calls_up}  split headers: {split}')
    if problems:
        print(f'floors: {len(problems)} problem(s); a folder of src/common uses only its own floor and those '
              'below it, and each header sits beside its code', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
