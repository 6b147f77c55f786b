#!/usr/bin/env bash
# Builds the Debian package (scripts/package), checks its file list, then installs it in a
# container with a real systemd and checks the rights model as a user in the groups vyksms
# and dialout (.ci/package/rights-check.sh), removes and purges it, and runs lintian.
# The container part needs root; without it the step stops after the file list with a note.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
start=$(date +%s)
note() { echo "--- $* ($(( $(date +%s) - start )) s)"; }

note "package"
scripts/package --no-lintian
# scripts/package starts from an empty build directory: the one package there is this run's.
deb=$(find "$repo/${PACKAGE_BUILD_DIR:-build-package}" -maxdepth 1 -name 'vyksms-console_*.deb')
if [ -z "$deb" ] || [ "$(echo "$deb" | wc -l)" != 1 ]; then
  echo "40-package: no package built" >&2
  exit 1
fi

note "file list of $(basename "$deb")"
packaging/check-contents "$deb"

if [ "$(id -u)" -ne 0 ]; then
  echo "40-package: the install and rights check boot a systemd container and need root; skipped."
else
  # modem-sim of the normal build, the simulated modem of the modem test.
  [ -x build/bin/modem-sim ] || {
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build --target modem-sim
  }

  tool=""
  for t in "$repo/../shared/tools/systemd-container.sh" /work/shared/tools/systemd-container.sh \
           "$repo/.ci/systemd-container.sh"; do
    if [ -f "$t" ]; then tool=$t; break; fi
  done
  [ -n "$tool" ] || { echo "40-package: no systemd-container.sh found" >&2; exit 1; }
  scripts/deps --container

  base=${SD_BASE:-/var/tmp/vyk-systemd}
  # The same base tree as scripts/test-container (whichever sets it up first).
  export SD_EXTRA_PKGS=libsqlite3-0,libssl3
  export SD_MACHINE=vyk-ci-package
  export SD_STATE=$base/state-$SD_MACHINE
  # What goes in: the package, modem-sim, the check. The container's tree is thrown away
  # at power-off; downloaded packages and package lists are kept between runs.
  stage=$(dirname "$deb")/container
  rm -rf "$stage"
  mkdir -p "$stage" "$base/package-apt/archives/partial" "$base/package-apt/lists/partial"
  cp "$deb" build/bin/modem-sim .ci/package/rights-check.sh "$stage/"
  export SD_BINDS="$stage:/opt/vyk-package $base/package-apt/archives:/var/cache/apt/archives \
$base/package-apt/lists:/var/lib/apt/lists"

  note "container setup"
  bash "$tool" setup
  trap 'bash "$tool" down' EXIT
  trap 'exit 130' INT TERM HUP   # leave through the EXIT trap
  note "container up"
  bash "$tool" up
  note "install and rights check inside the container"
  bash "$tool" exec sh /opt/vyk-package/rights-check.sh \
    "/opt/vyk-package/$(basename "$deb")" /opt/vyk-package/modem-sim
fi

note "lintian"
lintian --fail-on error "$deb"
note "done"
