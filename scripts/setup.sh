#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Another apt or dpkg at work (an unattended upgrade) holds apt's lock: apt waits for it, up
# to KOVA_APT_LOCK_WAIT seconds (default 600), and says so, rather than stopping at once.
set -euo pipefail
packages=(g++ cmake ninja-build python3 libgtest-dev libgmock-dev googletest libbenchmark-dev binutils lld ccache libfreetype-dev fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  wait=${KOVA_APT_LOCK_WAIT:-600}
  if ! [[ "$wait" =~ ^[0-9]+$ ]]; then
    echo "setup: KOVA_APT_LOCK_WAIT must be a number of seconds (it is \"$wait\")" >&2
    exit 2
  fi
  echo "setup: installing ${missing[*]} (while another apt or dpkg holds apt's lock, apt waits for it, up to $wait seconds)"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  lock=(-o "DPkg::Lock::Timeout=$wait")
  status=0
  $SUDO apt-get "${lock[@]}" update -qq || status=$?
  if [ "$status" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock[@]}" install -y -qq "${missing[@]}" || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    echo "setup: apt-get could not install ${missing[*]} (exit status $status); if another apt or dpkg still holds" \
         "its lock, let it end (or set KOVA_APT_LOCK_WAIT to wait longer) and run scripts/setup.sh again" >&2
    exit "$status"
  fi
fi
