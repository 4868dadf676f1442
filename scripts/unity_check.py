#!/usr/bin/env python3
"""Lists the source files that do not compile in their unity batch.

The sanitizer build (build/asan, KOVA_UNITY_BUILD on) compiles the libraries' sources in
batches, each batch one translation unit. A file whose own names (statics, anonymous
namespaces, macros) meet another file's of its batch stops the build; this check compiles
every batch for syntax only (no code generated: a few seconds a batch) and names each file
an error falls in, or the file that included the header it falls in, so that it can join
the ALONE list of its library's kova_unity_build call (or have its name made its own).

  cmake --preset asan && python3 scripts/unity_check.py [build folder] [jobs]
"""
import concurrent.futures
import json
import pathlib
import re
import subprocess
import sys


def check(entry):
    command = re.sub(r" -o \S+", " ", entry["command"]).replace(" -c ", " -fsyntax-only ")
    result = subprocess.run(command, shell=True, cwd=entry["directory"], capture_output=True, text=True)
    files, current = set(), None
    for line in result.stderr.splitlines():
        included = re.match(r"^(?:In file included from|\s+from) (/\S+?\.cpp):\d+", line)
        if included:
            current = included.group(1)
            continue
        error = re.match(r"^(/\S+?):\d+:\d+: (?:fatal )?error", line)
        if error:
            files.add(error.group(1) if error.group(1).endswith(".cpp") else current or error.group(1))
        if re.match(r"^/\S+?\.cpp(?::\d+:\d+:|: In )", line):
            current = None
    if result.returncode != 0 and not files:
        files.add(entry["file"])
    return entry["file"], sorted(files)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/asan")
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    entries = [e for e in json.loads((build / "compile_commands.json").read_text()) if "/Unity/unity_" in e["file"]]
    if not entries:
        print(f"unity_check: no unity batch in {build} (configure with the asan preset)", file=sys.stderr)
        return 2
    failed = False
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for batch, files in pool.map(check, entries):
            for name in files:
                print(f"{name}  (in {batch})")
                failed = True
    print(f"unity_check: {len(entries)} batches, " + ("files above clash" if failed else "all compile"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
