#!/usr/bin/env bash
# Builds the C libraries the browser build links (SDL2, SDL2_ttf with HarfBuzz, FreeType,
# HarfBuzz, SDL2_mixer for WAV, libpng, zlib, and for text FriBidi, libunibreak and utf8proc)
# from Debian's source packages with emscripten, as
# static libraries, into a cache outside the clone keyed by the compiler and these versions:
#   ${XDG_CACHE_HOME:-~/.cache}/marchlands-web/<key>/{include,lib}
# A second run, or a fresh clone on the same machine, finds the finished cache and does nothing.
# The sources come through apt-get source with a private apt state folder, so the machine's own
# apt configuration is never touched. Prints the cache folder on its last line.
set -euo pipefail

# name of the Debian source package, and the upstream version it must carry
sources=(
  "zlib 1.2.13"
  "libpng1.6 1.6.39"
  "freetype 2.12.1"
  "harfbuzz 6.0.0"
  "libsdl2 2.26.5"
  "libsdl2-ttf 2.20.1"
  "libsdl2-mixer 2.6.2"
  "fribidi 1.0.8"
  "libunibreak 1.1"
  "utf8proc 2.8.0"
)

# Raised whenever the way the libraries are built changes, so that caches of the old way go.
recipe=2

export NODE_PATH=/usr/share/nodejs
emcc_version="$(emcc -dumpversion)"
key="emcc-${emcc_version}-$(printf '%s\n' "${sources[@]}" | sha256sum | cut -c1-8)-r${recipe}"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/marchlands-web"
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache_root/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"
# The machine is shared: at most four compilers at once.
jobs="${MARCHLANDS_WEB_JOBS:-$(($(nproc) < 4 ? $(nproc) : 4))}"
log="$work/build.log"
echo "web libraries: building into $prefix (log: $log)" >&2

fetch_sources() {
  local apt="$work/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  # The machine's own source entries, turned from binary into source ones.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt/sources.list.d/machine.list"
  fi
  local opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update -qq >>"$log" 2>&1
  mkdir -p "$work/src"
  local entry name version
  for entry in "${sources[@]}"; do
    read -r name version <<<"$entry"
    (cd "$work/src" && apt-get "${opts[@]}" source --download-only "$name" >>"$log" 2>&1)
  done
  (cd "$work/src" && for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >>"$log" 2>&1; done)
  for entry in "${sources[@]}"; do
    read -r name version <<<"$entry"
    local dir
    dir="$(find "$work/src" -maxdepth 1 -type d -name "*-${version}*" | head -1)"
    if [ -z "$dir" ]; then
      echo "web libraries: the source of $name $version was not found (see $log)" >&2
      exit 1
    fi
    ln -sfn "$dir" "$work/$name"
  done
}

cm() {  # cm <source dir> <build dir> <cmake args...>: configure, build and install with emcmake
  local src="$1" bld="$2"
  shift 2
  emcmake cmake -S "$src" -B "$bld" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >>"$log" 2>&1
  cmake --build "$bld" -j "$jobs" >>"$log" 2>&1
  cmake --install "$bld" >>"$log" 2>&1
}

build_zlib() {
  # Its CMake file wants a Windows resource the Debian tarball lacks: compile the C files directly.
  local src="$work/zlib" out="$work/zlib-build"
  mkdir -p "$out"
  [ -f "$src/zconf.h" ] || cp "$src/zconf.h.in" "$src/zconf.h"
  local files=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate
    inftrees trees uncompr zutil)
  local f
  for f in "${files[@]}"; do
    emcc -O2 -DHAVE_UNISTD_H -I"$src" -c "$src/$f.c" -o "$out/$f.o" >>"$log" 2>&1
  done
  emar rcs "$prefix/lib/libz.a" "$out"/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}

build_png() {
  cm "$work/libpng1.6" "$work/png-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DCMAKE_C_FLAGS=-O2 -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_EXPORT=ON
}

build_freetype() {
  cm "$work/freetype" "$work/freetype-build" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_harfbuzz() {
  cm "$work/harfbuzz" "$work/harfbuzz-build" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF \
    -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
}

build_sdl() {
  cm "$work/libsdl2" "$work/sdl-build" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

build_ttf() {
  cm "$work/libsdl2-ttf" "$work/ttf-build" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON \
    -DSDL2TTF_SAMPLES=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
    -Dharfbuzz_LIBRARY="$prefix/lib/libharfbuzz.a" -Dharfbuzz_INCLUDE_PATH="$prefix/include/harfbuzz"
}

build_mixer() {
  # The game's sounds are WAV files: SDL_mixer's own WAV reader, no codec libraries.
  cm "$work/libsdl2-mixer" "$work/mixer-build" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2"
}

# An autotools package built as a static library; its configure knows no emscripten host, so
# it is told a plain 32-bit one (the compiler is emcc all the same).
autotools() {  # autotools <source dir> <make folder> <configure args...>
  local src="$1" dir="$2"
  shift 2
  (cd "$src" && emconfigure ./configure --host=i686-pc-linux-gnu --prefix="$prefix" --disable-shared \
    --enable-static "$@" >>"$log" 2>&1 && emmake make -C "$dir" -j "$jobs" install >>"$log" 2>&1)
}

build_fribidi() {
  autotools "$work/fribidi" lib --disable-docs
}

build_unibreak() {
  autotools "$work/libunibreak" .
}

build_utf8proc() {
  cm "$work/utf8proc" "$work/utf8proc-build" -DUTF8PROC_ENABLE_TESTING=OFF
}

step() {
  echo "web libraries: $1" >&2
  "build_$1" || { echo "web libraries: $1 failed; the end of $log:" >&2; tail -30 "$log" >&2; exit 1; }
}

echo "web libraries: fetching sources" >&2
fetch_sources
for lib in zlib png freetype harfbuzz sdl ttf mixer fribidi unibreak utf8proc; do step "$lib"; done
printf '%s\n' "${sources[@]}" >"$prefix/.complete"
rm -rf "$work"
# Libraries of older versions or recipes are not used again.
find "$cache_root" -mindepth 1 -maxdepth 1 -name 'emcc-*' ! -name "$key" -exec rm -rf {} +
echo "$prefix"
