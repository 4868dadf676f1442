#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Another apt or dpkg at work (an unattended upgrade) holds one of apt's locks: the package
# lists' lock (/var/lib/apt/lists/lock, taken by apt-get update), dpkg's locks or the
# download cache's. apt-get waits for dpkg's lock itself (DPkg::Lock::Timeout) but stops at
# once on the others, so each apt-get that stops on a held lock is run again once it is free,
# up to KOVA_APT_LOCK_WAIT seconds in all (default 600), and the script says what it waits for.
set -euo pipefail
packages=(g++ cmake ninja-build python3 libgtest-dev libgmock-dev googletest libbenchmark-dev binutils lld ccache libfreetype-dev fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  wait=${KOVA_APT_LOCK_WAIT:-600}
  if ! [[ "$wait" =~ ^[0-9]+$ ]] || [ ${#wait} -gt 6 ]; then
    echo "setup: KOVA_APT_LOCK_WAIT must be a number of seconds, at most 999999 (it is \"$wait\")" >&2
    exit 2
  fi
  echo "setup: installing ${missing[*]} (while another apt or dpkg holds one of apt's locks, this waits for it, up to $wait seconds)"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  deadline=$((SECONDS + wait))
  log=$(mktemp "${TMPDIR:-/tmp}/kova-setup-apt.XXXXXX")
  trap 'rm -f "$log"' EXIT
  # Runs apt-get with the arguments; while it stops on a lock another process holds, says so
  # and runs it again once every 2 seconds, until the time left is spent. apt-get's own
  # status in the end.
  apt_get() {
    local status held
    while :; do
      local left=$((deadline - SECONDS))
      [ "$left" -ge 0 ] || left=0
      status=0
      LC_ALL=C $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$left" "$@" 2>"$log" || status=$?
      held=$(sed -n 's/^E: Could not get lock \([^ ]*\).*$/\1/p' "$log" | head -n 1)
      held=${held%.}
      if [ "$status" -eq 0 ] || [ -z "$held" ]; then
        cat "$log" >&2
        return "$status"
      fi
      if [ "$SECONDS" -ge "$deadline" ]; then
        cat "$log" >&2
        echo "setup: another apt or dpkg still holds $held after $wait seconds" >&2
        return "$status"
      fi
      echo "setup: another apt or dpkg holds $held; waiting for it (up to $((deadline - SECONDS)) more seconds)"
      sleep 2
    done
  }
  status=0
  apt_get update -qq || status=$?
  if [ "$status" -eq 0 ]; then
    apt_get install -y -qq "${missing[@]}" || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    echo "setup: apt-get could not install ${missing[*]} (exit status $status); if another apt or dpkg still holds" \
         "its lock, let it end (or set KOVA_APT_LOCK_WAIT to wait longer) and run scripts/setup.sh again" >&2
    exit "$status"
  fi
fi
