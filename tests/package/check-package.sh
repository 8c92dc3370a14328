#!/usr/bin/env bash
# Builds the Debian packages from the build tree, unpacks them into a scratch root (no install
# as root) and builds consumers against them: with find_package (a project on the component
# layer, and a Qt application whose main.cpp is README's snippet as written) and with
# pkg-config (the component layer, and a Qt application on the keeper). The Qt applications
# run twice and find back the value their first run kept.
#   check-package.sh <build dir> <this folder> <libdir> <Designer plugin dir> <SOVERSION>
set -euo pipefail
build=$1
src=$2
libdir=$3
plugin_dir=$4
soversion=$5
readme=$src/../../README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

# The packages, from what is built already (cpack installs the build tree; built, it stays as is).
cpack --config "$build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
runtime=$(ls "$work"/debs/tenax_*.deb)
dev=$(ls "$work"/debs/tenax-dev_*.deb)
version=$(dpkg-deb -f "$runtime" Version)
[ "$(dpkg-deb -f "$dev" Version)" = "$version" ] || fail "the packages' versions differ"
dpkg-deb -f "$runtime" Depends | grep -q 'libqt6widgets6' ||
  fail "tenax's dependencies miss Qt: $(dpkg-deb -f "$runtime" Depends)"
dpkg-deb -f "$dev" Depends | grep -qF "tenax (= $version)" ||
  fail "tenax-dev does not depend on tenax $version: $(dpkg-deb -f "$dev" Depends)"
dpkg-deb -f "$dev" Depends | grep -q 'qt6-base-dev' || fail "tenax-dev does not need qt6-base-dev"

# What each package holds: the runtime one no headers nor link-time names, the development one
# no shared library proper; generic header names only under include/tenax.
root=$work/root
dpkg-deb -x "$runtime" "$root"
runtime_files=$(dpkg-deb -c "$runtime" | awk '{print $6}')
dev_files=$(dpkg-deb -c "$dev" | awk '{print $6}')
for lib in tenaxplatform tenaxstate tenax tenaxqt; do
  so=$root/usr/$libdir/lib$lib.so.$soversion
  [ -e "$so" ] || fail "tenax has no lib$lib.so.$soversion"
  objdump -p "$so" | grep -q "SONAME *lib$lib.so.$soversion\$" || fail "lib$lib: wrong SONAME"
  grep -qx "\./usr/$libdir/lib$lib.so" <<<"$dev_files" || fail "tenax-dev has no lib$lib.so"
  grep -qx "\./usr/$libdir/pkgconfig/$lib.pc" <<<"$dev_files" || fail "tenax-dev has no $lib.pc"
done
for f in "usr/$plugin_dir/libtenaxdesigner.so" usr/bin/tenaxdemo \
  usr/share/applications/tenaxdemo.desktop usr/share/icons/hicolor/scalable/apps/tenaxdemo.svg; do
  [ -e "$root/$f" ] || fail "tenax has no /$f"
done
! grep -q "^\./usr/include/\|^\./usr/$libdir/[^/]*\.so\$\|\.pc\$\|\.cmake\$" <<<"$runtime_files" ||
  fail "tenax holds development files"
grep -q '/libtenax[a-z]*\.so\.' <<<"$dev_files" && fail "tenax-dev holds a shared library"
# The installed binaries find the package's libraries by themselves, wherever it is unpacked.
for f in usr/bin/tenaxdemo "usr/$plugin_dir/libtenaxdesigner.so"; do
  libs=$(env -u LD_LIBRARY_PATH ldd "$root/$f")
  ! grep -q 'not found' <<<"$libs" || fail "/$f misses a library: $libs"
  grep -q "libtenax" <<<"$libs" || fail "/$f uses no Tenax library"
  ! grep "libtenax" <<<"$libs" | grep -vq "=> $root/" || fail "/$f loads Tenax from elsewhere: $libs"
done

dpkg-deb -x "$dev" "$root"
[ "$(ls "$root/usr/include")" = tenax ] || fail "headers outside include/tenax: $(ls "$root/usr/include")"
export LD_LIBRARY_PATH=$root/usr/$libdir
export XDG_CONFIG_HOME=$work/config HOME=$work/home QT_QPA_PLATFORM=offscreen

# find_package.
grep -q "set(PACKAGE_VERSION \"$version\")" "$root/usr/$libdir/cmake/Tenax/TenaxConfigVersion.cmake" ||
  fail "TenaxConfigVersion.cmake is not version $version"
cmake -S "$src/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer" >/dev/null

cp -r "$src/consumer-qt" "$work/consumer-qt-src"
# The first C++ block after the heading "Keep the state of a Qt application".
awk '/^## Keep the state of a Qt application/ {s=1} s && /^```cpp/ {c=1; next} c && /^```/ {exit} c' \
  "$readme" >"$work/consumer-qt-src/main.cpp"
grep -q 'Tenax::Keeper keeper(&w, "notes");' "$work/consumer-qt-src/main.cpp"
cmake -S "$work/consumer-qt-src" -B "$work/consumer-qt" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/consumer-qt" >/dev/null
# The window closes itself at once: the first run saves the text, the second finds it back.
CONSUMER_TEXT="kept across runs" "$work/consumer-qt/consumer-qt" >/dev/null
# In the application's folder: no organization, the program's name.
test -f "$work/config/consumer-qt/notes.ini"
out=$("$work/consumer-qt/consumer-qt")
[ "$out" = "kept across runs" ] || fail "consumer-qt found \"$out\""

# pkg-config, with the compiler's default language standard where the headers allow it (the Qt
# face's); the component layer's headers need C++20.
export PKG_CONFIG_PATH=$root/usr/$libdir/pkgconfig
# Every installed header compiles with what the .pc files give: none includes one that is not
# installed.
find "$root/usr/include" -name '*.h' | sort | sed "s|^$root/usr/include/\(.*\)|#include <\1>|" \
  >"$work/headers.cpp"
# shellcheck disable=SC2046
c++ -std=c++20 -fsyntax-only "$work/headers.cpp" $(pkg-config --cflags tenax tenaxqt)
[ "$(pkg-config --modversion tenaxqt)" = "$version" ] || fail "tenaxqt.pc is not version $version"
# shellcheck disable=SC2046
c++ -std=c++20 "$src/consumer/main.cpp" -o "$work/consumer-pc-tenax" $(pkg-config --cflags --libs tenax)
"$work/consumer-pc-tenax" >/dev/null
# shellcheck disable=SC2046
c++ "$src/consumer-pc/main.cpp" -o "$work/consumer-pc" $(pkg-config --cflags --libs tenaxqt)
"$work/consumer-pc" "kept by pkg-config" >/dev/null
test -f "$work/config/consumer-pc/pcconsumer.ini"
out=$("$work/consumer-pc")
[ "$out" = "kept by pkg-config" ] || fail "consumer-pc found \"$out\""
echo "check-package: tenax and tenax-dev $version built, unpacked and used"
