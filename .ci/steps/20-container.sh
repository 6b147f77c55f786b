#!/usr/bin/env bash
# Container tests: boots a real systemd (with journald and the system bus) in a container,
# binds the build directory into it, runs every *_container_tests program inside as root,
# and takes the container down again on every way out.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD

# The shared container tool; the copy in .ci/ serves a clone that stands alone.
tool=""
for t in "$repo/../shared/tools/systemd-container.sh" /work/shared/tools/systemd-container.sh \
         "$repo/.ci/systemd-container.sh"; do
  if [ -x "$t" ] || [ -f "$t" ]; then tool=$t; break; fi
done
[ -n "$tool" ] || { echo "20-container: no systemd-container.sh found" >&2; exit 1; }

scripts/deps --container
[ -x build/bin/service_container_tests ] && [ -x build/bin/event_log_container_tests ] \
  || BUILD_DIR=build scripts/build

# Runtime libraries of the programs that run inside (libsystemd0 comes with systemd).
export SD_EXTRA_PKGS=libsqlite3-0,libssl3
export SD_MACHINE=vyk-ci-services
export SD_STATE=${SD_BASE:-/var/tmp/vyk-systemd}/state-$SD_MACHINE
export SD_BINDS="$repo/build:/opt/vyk-build"
bash "$tool" setup
root=${SD_ROOT:-${SD_BASE:-/var/tmp/vyk-systemd}/root}
# A tree set up earlier without them gets the libraries added.
if ! ls "$root"/usr/lib/x86_64-linux-gnu/libsqlite3.so.0 "$root"/usr/lib/x86_64-linux-gnu/libssl.so.3 \
     >/dev/null 2>&1; then
  chroot "$root" sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends libsqlite3-0 libssl3' || true
fi

trap 'bash "$tool" down' EXIT
trap 'exit 130' INT TERM HUP   # leave through the EXIT trap
bash "$tool" up

failed=0
for t in build/bin/*_container_tests; do
  name=$(basename "$t")
  echo "--- $name (inside the container)"
  if ! bash "$tool" exec "/opt/vyk-build/bin/$name" --gtest_color=no; then
    echo "--- $name FAILED" >&2
    failed=1
  fi
done
exit $failed
