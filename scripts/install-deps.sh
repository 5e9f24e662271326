#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present.
# As root it installs what is missing; otherwise it prints the one line to run and fails.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev libsqlite3-dev
  nlohmann-json3-dev libcpp-httplib-dev libssl-dev libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  # the software GL driver the tests render with (offscreen, llvmpipe)
  libgl1-mesa-dri libegl-mesa0
  # a virtual X server, so that the window's path through GLX is tested too
  xvfb xauth
  # sanitizer runtimes for `make test-sanitize` and `make test-tsan` (they come with g++ 12;
  # named so a slimmer toolchain still gets them)
  libasan8 libubsan1 libtsan2
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing build packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
