#!/usr/bin/env python3
"""The floor check (scripts/check_floors.py) passes on the tree and fails on a copy of it
where a folder includes one above it, where two folders include each other, and where a
folder is on no floor, where a file name stands on two floors and where a source holds no
code. Given a build folder, it fails where a built object of the common library uses a
symbol defined a floor above it, where a header declares a function built in another folder
(of the common library or anywhere under src/), and where an object defines nothing, and
passes over the objects of deleted sources: each case compiles a few small sources into a
fake build folder laid out like the project's.

Usage: floors_checks.py ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile


def run_check(script, root, *options):
    return subprocess.run([sys.executable, script, root, *options], capture_output=True, text=True)


def copy_tree(root, into):
    shutil.copytree(os.path.join(root, 'src', 'common'), os.path.join(into, 'src', 'common'),
                    ignore=shutil.ignore_patterns('*.def', '*.md'))


def plant(into, relative, line):
    path = os.path.join(into, 'src', 'common', relative)
    with open(path, encoding='utf-8') as f:
        text = f.read()
    with open(path, 'w', encoding='utf-8') as f:
        f.write(line + '\n' + text)


# Small sources for the cases on built objects: a function defined on one floor and a caller.
CALLER = 'int FloorProbeCode();\nint FloorProbeCaller() { return FloorProbeCode() + 1; }\n'
CODE = 'int FloorProbeCode() { return 7; }\n'
DECLARATION = 'int FloorProbeCode();\n'


def build_objects(into, sources, headers, deleted, unity=False):
    """Writes the sources and headers into the copied tree, compiles each source into a fake
    build folder where CMake would put its object (with unity, each folder's sources as one
    batch that includes them, as the sanitizer build does), then deletes the sources named
    deleted (their objects stay, as a rebuild leaves them). Returns the build folder."""
    common = os.path.join(into, 'src', 'common')
    build = os.path.join(into, 'build')
    objects = os.path.join(build, 'src', 'common', 'CMakeFiles', 'kovacommon.dir')
    os.makedirs(objects)
    for relative, text in {**sources, **headers}.items():
        with open(os.path.join(common, relative), 'w', encoding='utf-8') as f:
            f.write(text)
    if unity:
        batches = {}
        for relative in sources:
            batches.setdefault(relative.split('/')[0], []).append(os.path.join(common, relative))
        os.makedirs(os.path.join(objects, 'Unity'))
        for folder, files in batches.items():
            batch = os.path.join(objects, 'Unity', f'unity_x{folder}_0_cxx.cxx')
            with open(batch, 'w', encoding='utf-8') as f:
                f.write(''.join(f'#include "{path}"\n' for path in files))
            subprocess.run(['c++', '-c', batch, '-o', batch + '.o'], check=True)
    for relative in sources if not unity else []:
        target = os.path.join(objects, relative + '.o')
        os.makedirs(os.path.dirname(target), exist_ok=True)
        subprocess.run(['c++', '-c', os.path.join(common, relative), '-o', target], check=True)
    for relative in deleted:
        os.remove(os.path.join(common, relative))
    return build


# A source that compiles to nothing others can use: a table no code reads.
UNUSED_TABLE = 'namespace {\nconstexpr int kFloorProbeTable[] = {1, 2};\n}  // namespace\n'


def add_platform_objects(into, build, sources, headers):
    """Writes sources and headers under src/platform of the copied tree and compiles each
    source where CMake puts the platform library's objects."""
    platform = os.path.join(into, 'src', 'platform')
    objects = os.path.join(build, 'src', 'platform', 'CMakeFiles', 'kovaplat.dir')
    for relative, text in {**sources, **headers}.items():
        os.makedirs(os.path.dirname(os.path.join(platform, relative)), exist_ok=True)
        with open(os.path.join(platform, relative), 'w', encoding='utf-8') as f:
            f.write(text)
    for relative in sources:
        target = os.path.join(objects, relative + '.o')
        os.makedirs(os.path.dirname(target), exist_ok=True)
        subprocess.run(['c++', '-c', os.path.join(platform, relative), '-o', target], check=True)


def main():
    root = sys.argv[1]
    script = os.path.join(root, 'scripts', 'check_floors.py')
    failures = []

    result = run_check(script, root)
    if result.returncode != 0:
        failures.append('the tree fails the check:\n' + result.stderr)

    cases = [
        # (what is planted, file, line or folder, text the report must hold)
        ('an upward include', 'base/memory.cpp', '#include "pages/page_refresh.h"',
         'base/memory.cpp:1: base/ includes pages/'),
        ('an upward include from a header', 'fields/field_table.h', '#include "context/context_cache.h"',
         'fields/ includes context/'),
        ('two folders that include each other', 'base/memory.h', '#include "fields/field_table.h"',
         'folder cycle'),
    ]
    for what, relative, line, expected in cases:
        with tempfile.TemporaryDirectory() as into:
            copy_tree(root, into)
            plant(into, relative, line)
            result = run_check(script, into)
            if result.returncode == 0 or expected not in result.stderr:
                failures.append(f'{what} is not reported (exit {result.returncode}):\n{result.stderr}')

    with tempfile.TemporaryDirectory() as into:
        copy_tree(root, into)
        os.makedirs(os.path.join(into, 'src', 'common', 'extras'))
        result = run_check(script, into)
        if result.returncode == 0 or 'extras/ is on no floor' not in result.stderr:
            failures.append(f'a folder on no floor is not reported (exit {result.returncode}):\n{result.stderr}')

    tree_cases = [
        # (what is written, file, its text, text the report must hold)
        ('a file name on two floors', 'stored/memory.h', '#pragma once\n',
         'the name memory stands on 2 floors: src/common/base/memory.cpp, src/common/stored/memory.h'),
        ('a source without code', 'model/floor_probe.cpp',
         '// Nothing left here.\n#include <vector>\n\nnamespace {\n\n}  // namespace\n',
         'src/common/model/floor_probe.cpp holds no code'),
    ]
    for what, relative, text, expected in tree_cases:
        with tempfile.TemporaryDirectory() as into:
            copy_tree(root, into)
            with open(os.path.join(into, 'src', 'common', relative), 'w', encoding='utf-8') as f:
                f.write(text)
            result = run_check(script, into)
            if result.returncode == 0 or expected not in result.stderr:
                failures.append(f'{what} is not reported (exit {result.returncode}):\n{result.stderr}')

    clean = 'calls up: 0  split headers: 0'
    object_cases = [
        # (what is built, sources compiled, headers written, sources then deleted,
        #  whether the check fails, text the report must hold)
        ('a use a floor up', {'base/floor_probe_caller.cpp': CALLER, 'stored/floor_probe.cpp': CODE}, {}, [],
         True, 'src/common/base/floor_probe_caller.cpp: base/ uses FloorProbeCode, '
               'defined in src/common/stored/floor_probe.cpp (stored/, a floor above it)'),
        ('a use a floor down', {'stored/floor_probe_caller.cpp': CALLER, 'base/floor_probe.cpp': CODE}, {}, [],
         False, clean),
        ('a declaration away from its code', {'stored/floor_probe.cpp': CODE}, {'base/floor_probe.h': DECLARATION},
         [], True, 'src/common/base/floor_probe.h:1: FloorProbeCode is declared in base/ '
                   'and defined in src/common/stored/floor_probe.cpp'),
        ('the object of a deleted caller', {'base/floor_probe_caller.cpp': CALLER, 'stored/floor_probe.cpp': CODE},
         {}, ['base/floor_probe_caller.cpp'], False, clean),
        ('the object of deleted code', {'base/floor_probe_caller.cpp': CALLER, 'stored/floor_probe.cpp': CODE},
         {'base/floor_probe.h': DECLARATION}, ['stored/floor_probe.cpp'], False, clean),
        ('a build folder without objects', {}, {}, [], True, 'no objects of the common library'),
        ('an object that defines nothing', {'base/floor_probe.cpp': UNUSED_TABLE}, {}, [],
         True, 'src/common/base/floor_probe.cpp: its object defines nothing'),
    ]
    unity_cases = [
        ('a use a floor up from a unity batch', {'base/floor_probe_caller.cpp': CALLER, 'stored/floor_probe.cpp': CODE},
         {}, [], True, 'base/ uses FloorProbeCode'),
        ('a unity batch with a deleted source', {'base/floor_probe_caller.cpp': CALLER, 'stored/floor_probe.cpp': CODE},
         {}, ['base/floor_probe_caller.cpp'], False, clean),
    ]
    for what, sources, headers, deleted, fails, expected, unity in (
            [case + (False,) for case in object_cases] + [case + (True,) for case in unity_cases]):
        with tempfile.TemporaryDirectory() as into:
            copy_tree(root, into)
            build = build_objects(into, sources, headers, deleted, unity)
            result = run_check(script, into, '--build', build)
            report = result.stdout + result.stderr
            if (result.returncode != 0) != fails or expected not in report:
                failures.append(f'{what}: the check answers wrongly (exit {result.returncode}):\n{report}')

    platform_cases = [
        # (what is built under src/platform, sources, headers, whether the check fails, text
        #  the report must hold)
        ('a platform header away from its code', {'core/floor_probe.cpp': CODE},
         {'kernel/floor_probe.h': DECLARATION}, True,
         'src/platform/kernel/floor_probe.h:1: FloorProbeCode is declared in src/platform/kernel/ '
         'and built from src/platform/core/'),
        ('a platform header beside its code', {'core/floor_probe.cpp': CODE},
         {'core/floor_probe.h': DECLARATION}, False, clean),
        ('a declaration of a name the demangler tags, built beside it and elsewhere untagged',
         {'core/floor_probe.cpp': '#include <string>\nstd::string FloorProbeText() { return "x"; }\n',
          'gdi/floor_probe_other.cpp': 'int FloorProbeText(int n) { return n; }\n'},
         {'core/floor_probe.h': '#include <string>\nstd::string FloorProbeText();\n'}, False, clean),
    ]
    for what, sources, headers, fails, expected in platform_cases:
        with tempfile.TemporaryDirectory() as into:
            copy_tree(root, into)
            build = build_objects(into, {'stored/floor_probe.cpp': 'int FloorProbeCommon() { return 1; }\n'}, {}, [])
            add_platform_objects(into, build, sources, headers)
            result = run_check(script, into, '--build', build)
            report = result.stdout + result.stderr
            if (result.returncode != 0) != fails or expected not in report:
                failures.append(f'{what}: the check answers wrongly (exit {result.returncode}):\n{report}')

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
