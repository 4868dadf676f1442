#!/usr/bin/env bash
# The main job: builds the host and the driver libraries, creates a fresh system root,
# installs the sample printer, prints the two-page sample job on both sides of the paper
# through the rendering library (drvhost playing the graphics engine, Spoolane writing the
# printer's port file), decodes the block stream that reached the port and shows the lines
# in which the two-sided setting reaches the printer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The build shows its progress as it goes, and a step that fails shows its error: a first
# build takes many minutes, and a newcomer must be able to tell it from a hang.
echo "== configure the build (cmake --preset default, into build/default)"
if ! cmake --preset default; then
  echo "demo: the build could not be configured (cmake's error is above); the demo stops" >&2
  exit 1
fi
# Everything the sample printer's settings need is built: the host, each library the
# sample's printer.ini names that the sample folder does not ship (the deliverables, the
# output library and the package's terminal-server library), the job-control library the
# install puts into the system folder (without it the print type's texts and the user ID
# reach no job), and the two-way and configuration-server libraries that "drvhost twoway"
# and "drvhost server" give a printer. tests/scripts/demo_build_checks.py holds this list
# against the sample's printer.ini.
targets=(drvhost Rendara Panelis Constrix Spoolane Termsvc Jobcora32 Bidiman4NT Srvbidi)
echo
echo "== build the host and the libraries the sample printer needs (a first build takes many minutes;"
echo "   each step shows as [steps done/steps] and what it builds, on a terminal on one line that changes)"
# An interrupt (Ctrl-C reaches the build and this script alike) stops the build: ninja says
# "build stopped: interrupted by user." and ends with an error, which is no failure of the build.
interrupted=0
trap 'interrupted=1' INT
status=0
cmake --build --preset default --target "${targets[@]}" || status=$?
trap - INT
if [ "$interrupted" -eq 1 ] || [ "$status" -eq 130 ]; then
  echo "demo: the build was interrupted before it was done; the demo stops (run it again to build on)" >&2
  exit 130
fi
if [ "$status" -ne 0 ]; then
  echo "demo: the build failed (the failing step and its error are above); the demo stops" >&2
  exit 1
fi
echo
root=build/demo-root
printer="Kova Sample Printer"
rm -rf "$root"
host=build/default/tools/drvhost/drvhost
echo "== install"
echo "(each driver file of the sample's printer.ini, copied into the root's driver folder)"
# A file the install cannot find would leave the printer short of a setting: the demo
# stops there rather than show a job without it.
installed=$("$host" install "$root" "$printer" samples)
printf '%s\n' "$installed"
if grep -q "not installed" <<<"$installed"; then
  echo "demo: the install above left a file of the sample printer out; the demo stops" >&2
  exit 1
fi
# The sample job's device font has a Japanese name, which only a Japanese code page can
# write into the stream: the machine the root plays uses code page 932 from here on.
mkdir -p "$root/store/machine"
printf 'AnsiCodePage=932\nOemCodePage=932\n' >>"$root/store/machine/settings.ini"
echo
echo "== print samples/job-two-pages.txt on both sides, bound at the long edge (the named setting"
echo "   duplex=long; on a machine with the Japanese code page 932)"
"$host" print "$root" "$printer" samples/job-two-pages.txt duplex=long
echo
echo "== dump the printer's port file"
stream=$("$host" dump "$root" 'C:\KovaPort\KovaSample.prn')
printf '%s\n' "$stream"
echo
echo "== the setting in the job's commands (a job printed without duplex=long says DUPLEX=OFF)"
grep -E '@PJL SET (DUPLEX|BINDING)=' <<<"$stream"
