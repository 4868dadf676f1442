#!/usr/bin/env python3
"""scripts/demo.sh builds every library the sample printer's settings need: each library
(X.dll) that samples/printer.ini names (the driver record's files and the printer data's
library names) and the sample folder does not ship (as X.dll, X.so or X.rc), and the
job-control library that the install puts into the system folder (its name from
src/common/outside/job_control_library.h). Each must be a target of the project's build
(add_library, by its output name) and a word of the demo's `targets=(...)` list, which the
demo builds whole (a target that is only tried, or left to a later step, is not on it).

The check also runs on a copy of the demo's text with one needed target taken out, and must
then name that target.

  demo_build_checks.py <project folder>
"""
import glob
import os
import re
import sys


def ini_sections(path):
    """The INI file's sections: {lower-case section: {lower-case key: value}}."""
    sections, current = {}, None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1].strip().lower(), {})
            elif current is not None and "=" in line:
                key, value = line.split("=", 1)
                current[key.strip().lower()] = value.strip()
    return sections


def sample_libraries(project):
    """The library names (X.dll) the sample's printer.ini and the install need."""
    ini = ini_sections(os.path.join(project, "samples", "printer.ini"))
    driver = ini.get("driverfiles", {})
    names = [driver.get("driverpath", ""), driver.get("configfile", "")]
    names += [n.strip() for n in driver.get("dependentfiles", "").split(",")]
    for value in ini.get("printerdata", {}).values():
        if value.upper().startswith("REG_SZ:"):
            names.append(value[len("REG_SZ:"):])
    with open(os.path.join(project, "src", "common", "outside", "job_control_library.h"), encoding="utf-8") as f:
        found = re.search(r'kJobControlLibrary\[\]\s*=\s*u"([^"]+)"', f.read())
    if not found:
        raise SystemExit("job_control_library.h names no job-control library (kJobControlLibrary)")
    names.append(found.group(1))
    libraries = []
    for name in names:
        if name.lower().endswith(".dll") and name.lower() not in [n.lower() for n in libraries]:
            libraries.append(name)
    return libraries


def shipped(project, name):
    """Whether the sample folder ships the library itself (X.dll, X.so or the script X.rc)."""
    stem = os.path.splitext(name)[0].lower()
    files = {f.lower() for f in os.listdir(os.path.join(project, "samples"))}
    return any(stem + ext in files for ext in (".dll", ".so", ".rc"))


def build_targets(project):
    """{lower-case output name: target} of every library the project's build adds."""
    targets = {}
    lists = glob.glob(os.path.join(project, "src", "**", "CMakeLists.txt"), recursive=True)
    lists += glob.glob(os.path.join(project, "tools", "**", "CMakeLists.txt"), recursive=True)
    for path in lists:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for target in re.findall(r"add_library\(\s*(\w+)\s+(?:SHARED|MODULE)\b", text):
            output = re.search(r"set_target_properties\(\s*%s\s+PROPERTIES[^)]*?OUTPUT_NAME\s+(\w+)" % target, text)
            targets[(output.group(1) if output else target).lower()] = target
    return targets


def demo_targets(text):
    """The words of the demo's `targets=(...)` lists."""
    words = []
    for listed in re.findall(r"^\s*targets\+?=\(([^)]*)\)", text, re.MULTILINE):
        words += [w.strip("\"'") for w in listed.split()]
    return words


def missing(project, demo_text):
    """Sentences for each needed library the demo does not build."""
    problems = []
    targets = build_targets(project)
    built = demo_targets(demo_text)
    for name in sample_libraries(project):
        if shipped(project, name):
            continue
        target = targets.get(os.path.splitext(name)[0].lower())
        if not target:
            problems.append("%s: the sample printer needs it and no target of the build makes it" % name)
        elif target not in built:
            problems.append("%s: the sample printer needs it and scripts/demo.sh does not build its target %s"
                            % (name, target))
    return problems


def main():
    project = sys.argv[1]
    with open(os.path.join(project, "scripts", "demo.sh"), encoding="utf-8") as f:
        demo = f.read()
    failures = missing(project, demo)
    needed = [n for n in sample_libraries(project) if not shipped(project, n)]
    if "Jobcora32.DLL".lower() not in [n.lower() for n in needed]:
        failures.append("the job-control library is not among the libraries the check asks for")
    # The check's own case: a demo without the job-control library's target is caught.
    planted = re.sub(r"\bJobcora32\b", "", demo)
    if not any("Jobcora32" in p for p in missing(project, planted)):
        failures.append("a demo that does not build Jobcora32 passes the check")
    for failure in failures:
        print(failure)
    if not failures:
        print("scripts/demo.sh builds the %d libraries the sample printer needs: %s"
              % (len(needed), ", ".join(needed)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
