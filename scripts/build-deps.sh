#!/usr/bin/env bash
# Builds the libraries that the web (emscripten) or the Windows (mingw-w64) program links, from
# Debian's source packages, into build-web/deps/ or build-win/deps/:
#   scripts/build-deps.sh web|windows
# The machine's apt configuration is never touched: a private source list (deb-src lines for the
# suites the machine's own sources name) and its package lists live under the build folder.
# A finished set is kept in ${XDG_CACHE_HOME:-~/.cache}/quorvelin/deps/, keyed by the source
# packages' versions, the compiler and this script, so a second build (or a fresh clone on the
# same machine) copies it instead of building again.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
script="$here/scripts/build-deps.sh"

case "${1:-}" in
  web) target=web build="$here/build-web" ;;
  windows) target=windows build="$here/build-win" ;;
  *) echo "usage: $0 web|windows" >&2; exit 2 ;;
esac
jobs="${QV_JOBS:-$(nproc)}"
[ "$jobs" -gt 6 ] && jobs=6
packages=(zlib libpng1.6 libjpeg-turbo giflib freetype libarchive libsamplerate libsdl2 libsdl2-image)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/quorvelin/deps"
work="$build/deps-work"
out="$build/deps"
say() { echo "build-deps: $*" >&2; }

# --- the private apt configuration ---------------------------------------------------------
apt_dir="$work/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Get::List-Cleanup=0"
  -o "Debug::NoLocking=1")

# One deb-src line per suite of the machine's enabled Debian sources, in either format.
machine_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= ns; i++) for (j = 1; j <= nu; j++)
            printf "deb-src %s%s %s %s\n", (key != "" ? "[signed-by=" key "] " : ""), u[j], s[i], comps
        types = ""; nu = 0; ns = 0; comps = ""; key = ""; enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      { k = tolower($1); sub(/:$/, "", k); $1 = ""; sub(/^ +/, "") }
      k == "types" { types = $0 }
      k == "uris" { nu = split($0, u, " ") }
      k == "suites" { ns = split($0, s, " ") }
      k == "components" { comps = $0 }
      k == "signed-by" { key = $0 }
      k == "enabled" { enabled = tolower($0) }
      END { flush() }' "$f"
  done
}

prepare_apt() {
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  machine_sources | sort -u > "$apt_dir/sources.list.new"
  if [ ! -s "$apt_dir/sources.list.new" ]; then say "the machine names no Debian sources in /etc/apt"; exit 1; fi
  if ! cmp -s "$apt_dir/sources.list.new" "$apt_dir/sources.list" || [ -z "$(ls "$apt_dir/lists" | grep _Sources)" ]; then
    mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
    say "reading the source package lists"
    apt-get "${apt_opts[@]}" -q update >&2 || say "some source lists could not be read"
  else
    rm -f "$apt_dir/sources.list.new"
  fi
}

# The version apt-get source would fetch, from the name of its .dsc.
source_version() {
  local pkg="$1" dsc
  dsc=$(apt-get "${apt_opts[@]}" -qq source --print-uris "$pkg" 2>/dev/null | awk '{print $2}' | grep '\.dsc$' | head -1)
  [ -n "$dsc" ] || { say "no source package $pkg in $apt_dir/sources.list"; exit 1; }
  dsc="${dsc#"${pkg}"_}"
  echo "${dsc%.dsc}"
}

# --- the toolchain -------------------------------------------------------------------------
toolchain_setup() {
  if [ "$target" = web ]; then
    export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
    # emscripten 3.1.6 fetches its wasm when fetch exists, which Node has had since 18; the
    # configure checks run their probes under Node.
    export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch"
    CC=emcc AR=emar RANLIB=emranlib
    cmake_wrap=(emcmake)
    # emcmake names Node with a flag that Node 20 refuses, which fails every configure probe.
    cmake_tc=(-DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch")
    # The whole output first: a pipe closed early by head fails emcc's write, and pipefail with it.
    compiler_id="$(emcc --version)"
    compiler_id="${compiler_id%%$'\n'*}"
    cflags="-O2"
  else
    CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib
    cmake_wrap=()
    cmake_tc=(-DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake")
    compiler_id="$($CC --version)"
    compiler_id="${compiler_id%%$'\n'*}"
    cflags="-O2"
  fi
}

cmake_build() {  # NAME SOURCE_DIR [CMAKE OPTIONS...]
  local name="$1" src="$2"; shift 2
  say "building $name"
  [ -n "${QV_DEPS_KEY:-}" ] || rm -rf "$work/build/$name"
  "${cmake_wrap[@]}" cmake -S "$src" -B "$work/build/$name" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
    "${cmake_tc[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" > "$work/log/$name.configure" 2>&1 ||
    { tail -30 "$work/log/$name.configure" >&2; exit 1; }
  cmake --build "$work/build/$name" -j "$jobs" ${only_target:+--target "$only_target"} > "$work/log/$name.build" 2>&1 ||
    { tail -30 "$work/log/$name.build" >&2; exit 1; }
  if [ -z "${only_target:-}" ]; then
    cmake --install "$work/build/$name" > "$work/log/$name.install" 2>&1 || { tail -30 "$work/log/$name.install" >&2; exit 1; }
  fi
}

# zlib and giflib are a handful of C files whose own build systems do not cross-compile as
# static libraries cleanly: compile them directly.
plain_build() {  # NAME SOURCE_DIR "SOURCES" "HEADERS" PC_NAME VERSION [CFLAGS...]
  local name="$1" src="$2" sources="$3" headers="$4" pc="$5" version="$6" f objs=()
  shift 6
  say "building $name"
  rm -rf "$work/build/$name"
  mkdir -p "$work/build/$name" "$prefix/lib/pkgconfig" "$prefix/include"
  for f in $sources; do
    $CC $cflags "$@" -I"$src" -c "$src/$f" -o "$work/build/$name/${f%.c}.o" 2>> "$work/log/$name.build" ||
      { tail -30 "$work/log/$name.build" >&2; exit 1; }
    objs+=("$work/build/$name/${f%.c}.o")
  done
  rm -f "$prefix/lib/lib$name.a"
  $AR rcs "$prefix/lib/lib$name.a" "${objs[@]}"
  for f in $headers; do cp "$src/$f" "$prefix/include/"; done
  write_pc "$pc" "$version" "-l$name" ""
}

write_pc() {  # NAME VERSION LIBS CFLAGS
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: %s\nDescription: %s\nVersion: %s\nLibs: -L${libdir} %s\nCflags: -I${includedir} %s\n' \
    "$prefix" "$1" "$1" "$2" "$3" "$4" > "$prefix/lib/pkgconfig/$1.pc"
}

archive_build() {
  local s="$work/src" win=()
  # Its own build makes a shared library as well, under the static one's name where shared
  # libraries are static (emscripten): the static one alone is built, under its own name.
  sed -i '/archive_static PROPERTIES OUTPUT_NAME archive)/d' "$s/libarchive/libarchive/CMakeLists.txt"
  # The one probe that must run a Windows program, answered: our zlib is built without WINAPI.
  [ "$target" = windows ] && win=(-DZLIB_WINAPI=OFF -DZLIB_WINAPI_WITH_LIB="$prefix/lib/libz.a")
  only_target=archive_static cmake_build libarchive "$s/libarchive" "${zlib_args[@]}" "${win[@]}" -DENABLE_INSTALL=OFF \
    -DENABLE_ZLIB=ON -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF \
    -DENABLE_LZO=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DPOSIX_REGEX_LIB=NONE -DENABLE_CNG=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF \
    -DENABLE_CAT=OFF -DENABLE_XATTR=OFF -DENABLE_ACL=OFF -DENABLE_ICONV=OFF -DENABLE_TEST=OFF -DENABLE_WERROR=OFF
  cp "$work/build/libarchive/libarchive/libarchive_static.a" "$prefix/lib/libarchive.a"
  cp "$s/libarchive/libarchive/archive.h" "$s/libarchive/libarchive/archive_entry.h" "$prefix/include/"
  write_pc libarchive "${versions[libarchive]}" "-larchive -lz" "-DLIBARCHIVE_STATIC"
}

step() {  # NAME COMMAND...: runs COMMAND unless NAME is in this set already
  local name="$1"; shift
  [ -f "$prefix/.built-$name" ] && return
  "$@"
  touch "$prefix/.built-$name"
}

build_all() {
  local p s="$work/src" sdl_kind
  mkdir -p "$work/log" "$work/build"
  rm -rf "$s"
  mkdir -p "$s"
  for p in "${packages[@]}"; do
    dpkg-source -q -x "$sources/${p}_${versions[$p]#*:}.dsc" "$s/$p" > "$work/log/$p.unpack" 2>&1 ||
      { cat "$work/log/$p.unpack" >&2; exit 1; }
  done
  zlib_args=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")
  step zlib plain_build z "$s/zlib" "adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c" "zlib.h zconf.h" zlib "${versions[zlib]}" \
    -DHAVE_UNISTD_H -DHAVE_STDARG_H
  step giflib plain_build gif "$s/giflib" "dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c
    openbsd-reallocarray.c quantize.c" "gif_lib.h" giflib "${versions[giflib]}"
  step libpng cmake_build libpng "$s/libpng1.6" "${zlib_args[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
  step libjpeg-turbo cmake_build libjpeg-turbo "$s/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib"
  # With our zlib, not the copy it carries, whose symbols would clash with it.
  step freetype cmake_build freetype "$s/freetype" "${zlib_args[@]}" -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  step libarchive archive_build
  # The effects' resampler, as the desktop build has it.
  step libsamplerate cmake_build libsamplerate "$s/libsamplerate" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
    -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON -DCMAKE_INSTALL_LIBDIR=lib
  # The Windows program ships SDL2.dll beside it, as SDL is usually shipped there.
  if [ "$target" = web ]; then sdl_kind=(-DSDL_SHARED=OFF -DSDL_STATIC=ON); else sdl_kind=(-DSDL_SHARED=ON -DSDL_STATIC=OFF); fi
  step SDL2 cmake_build SDL2 "$s/libsdl2" "${sdl_kind[@]}" -DSDL_TEST=OFF
  step SDL2_image cmake_build SDL2_image "$s/libsdl2-image" "${zlib_args[@]}" -DBUILD_SHARED_LIBS=OFF \
    -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a" \
    -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=OFF \
    -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_GIF=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF \
    -DSDL2IMAGE_JPG_SAVE=ON -DSDL2IMAGE_PNG_SAVE=ON
  rm -rf "$s" "$work/build"
}

# A copy of a finished set names its own folder in its .pc and CMake files.
install_copy() {
  local from="$1" old
  old="$(cat "$from/.prefix")"
  rm -rf "$out.tmp"
  cp -a "$from" "$out.tmp"
  grep -rlF --null "$old" "$out.tmp" --include='*.pc' --include='*.cmake' --include='*-config' |
    xargs -0 -r sed -i "s|$old|$out|g"
  echo "$out" > "$out.tmp/.prefix"
  rm -rf "$out"
  mv "$out.tmp" "$out"
}

toolchain_setup
prepare_apt
declare -A versions
key_text="$target|$compiler_id|$(sha256sum "$script" | cut -c1-16)"
[ "$target" = windows ] && key_text+="|$(sha256sum "$here/cmake/mingw-w64-x86_64.cmake" | cut -c1-16)"
for p in "${packages[@]}"; do
  versions[$p]="$(source_version "$p")"
  key_text+="|$p=${versions[$p]}"
done
key="$(printf '%s' "$key_text" | sha256sum | cut -c1-16)"
key="${QV_DEPS_KEY:-$key}"  # a fixed key while working on this script resumes a broken build

if [ -f "$out/.key" ] && [ "$(cat "$out/.key")" = "$key" ]; then
  say "$out is up to date"
  exit 0
fi
prefix="$cache_root/$target-$key"
if [ ! -f "$prefix/.complete" ]; then
  sources="$cache_root/sources"
  mkdir -p "$sources"
  say "fetching the sources: ${packages[*]}"
  (cd "$sources" && apt-get "${apt_opts[@]}" -q source --download-only "${packages[@]}" > "$work/apt/source.log" 2>&1) ||
    { tail -20 "$work/apt/source.log" >&2; exit 1; }
  [ -n "${QV_DEPS_KEY:-}" ] || rm -rf "$prefix"
  mkdir -p "$prefix"
  build_all
  printf '%s\n' "$key_text" | tr '|' '\n' > "$prefix/versions.txt"
  echo "$prefix" > "$prefix/.prefix"
  echo "$key" > "$prefix/.key"
  touch "$prefix/.complete"
fi
install_copy "$prefix"
say "libraries for $target in $out"
