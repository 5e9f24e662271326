#!/usr/bin/env bash
# Builds the C and C++ libraries the browser build needs (SDL2, Bullet, SQLite) as static
# WebAssembly libraries, from Debian's own source packages, into a cache outside the clone:
#   $ZAVTIK_WEB_CACHE (default ~/.cache/zavtik-web)/prefix/{include,lib}
# The system's apt configuration is left as it was: the source index lives in the cache
# with a private sources list and state directory. A finished build is kept and reused.
set -euo pipefail
CACHE="${ZAVTIK_WEB_CACHE:-$HOME/.cache/zavtik-web}"
PREFIX="$CACHE/prefix"
STAMP="$PREFIX/.built-v1"
JOBS="${JOBS:-$(nproc)}"
export NODE_PATH=/usr/share/nodejs   # emcc's optimizer needs Debian's node modules

need=(emscripten tcl)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" ||
      { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; }
  else
    echo "Missing packages for the browser build. Run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

[ -f "$STAMP" ] && exit 0

mkdir -p "$CACHE/apt/lists/partial" "$CACHE/src" "$CACHE/build" "$PREFIX/include" "$PREFIX/lib"
echo "deb-src http://deb.debian.org/debian bookworm main" > "$CACHE/apt/sources.list"
APT=(-q -o Dir::Etc::sourcelist="$CACHE/apt/sources.list" -o Dir::Etc::sourceparts=-
     -o Dir::State::Lists="$CACHE/apt/lists" -o APT::Get::List-Cleanup=0)
apt-get "${APT[@]}" update
cd "$CACHE/src"
apt-get "${APT[@]}" source --download-only libsdl2 bullet sqlite3
[ -d SDL2-* ] 2>/dev/null || tar xzf libsdl2_*.orig.tar.gz
ls -d bullet3-* >/dev/null 2>&1 || tar xJf bullet_*.orig.tar.xz
ls -d sqlite3-*/ >/dev/null 2>&1 || tar xJf sqlite3_*.orig.tar.xz
SDL_SRC=$(ls -d "$CACHE"/src/SDL2-*/ | head -1)
BULLET_SRC=$(ls -d "$CACHE"/src/bullet3-*/ | head -1)
SQLITE_SRC=$(ls -d "$CACHE"/src/sqlite3-*/ | head -1)

echo "== SDL2 (no threads)"
emcmake cmake -S "$SDL_SRC" -B "$CACHE/build/sdl" -DCMAKE_BUILD_TYPE=Release -DSDL_THREADS=OFF \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$PREFIX" > "$CACHE/build/sdl.log"
cmake --build "$CACHE/build/sdl" -j "$JOBS" >> "$CACHE/build/sdl.log"
cmake --install "$CACHE/build/sdl" >> "$CACHE/build/sdl.log"

echo "== Bullet (collision, dynamics, linear math)"
emcmake cmake -S "$BULLET_SRC" -B "$CACHE/build/bullet" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DBUILD_SHARED_LIBS=OFF \
  -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF > "$CACHE/build/bullet.log"
cmake --build "$CACHE/build/bullet" -j "$JOBS" --target BulletDynamics BulletCollision LinearMath >> "$CACHE/build/bullet.log"
mkdir -p "$PREFIX/include/bullet"
(cd "$BULLET_SRC/src" && find . -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;)
cp "$CACHE"/build/bullet/src/{LinearMath/libLinearMath.a,BulletCollision/libBulletCollision.a,BulletDynamics/libBulletDynamics.a} "$PREFIX/lib/"

echo "== SQLite (amalgamation, single-threaded)"
mkdir -p "$CACHE/build/sqlite"
(cd "$CACHE/build/sqlite" && "$SQLITE_SRC/configure" > configure.log && make sqlite3.c > make.log)
emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -c "$CACHE/build/sqlite/sqlite3.c" -o "$CACHE/build/sqlite/sqlite3.o"
emar rcs "$PREFIX/lib/libsqlite3.a" "$CACHE/build/sqlite/sqlite3.o"
cp "$CACHE/build/sqlite/sqlite3.h" "$PREFIX/include/"

touch "$STAMP"
echo "Browser libraries ready in $PREFIX"
