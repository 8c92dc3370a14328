#!/usr/bin/env bash
# Builds the Debian packages from the build tree, checks them as Debian does (lintian) and as a
# user meets them: unpacked into a scratch root (no install as root), every installed header
# compiles on its own with only that root's include folder, and consumers build against them
# with find_package (a project on the component layer, and a Qt application whose main.cpp is
# README's snippet as written) and with pkg-config (the component layer, and a Qt application on
# the keeper). The Qt applications run twice and find back the value their first run kept.
#   check-package.sh <build dir> <this folder> <libdir> <Designer plugin dir> <SOVERSION> [<build type>]
set -euo pipefail
build=$1
src=$2
libdir=$3
plugin_dir=$4
soversion=$5
config=${6:-}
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
libs=$(ls "$work/debs/libtenax$soversion"_*.deb) || fail "no libtenax$soversion: $(ls "$work/debs")"
dev=$(ls "$work"/debs/libtenax-dev_*.deb)
designer=$(ls "$work"/debs/tenax-designer-plugin_*.deb)
demo=$(ls "$work"/debs/tenax-demo_*.deb)
tools=$(ls "$work"/debs/tenax-tools_*.deb)
# The Python module's package when the build has the module.
python=$(ls "$work"/debs/python3-tenax_*.deb 2>/dev/null || true)
count=5
[ -n "$python" ] && count=6
debs=("$work"/debs/*.deb)
[ ${#debs[@]} -eq $count ] || fail "packages other than the five or six: $(ls "$work/debs")"
version=$(dpkg-deb -f "$libs" Version)
for deb in "$dev" "$designer" "$demo" ${python:+"$python"}; do
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the packages' versions differ"
  dpkg-deb -f "$deb" Depends | grep -qF "libtenax$soversion (= $version)" ||
    fail "$(basename "$deb") does not depend on libtenax$soversion $version: $(dpkg-deb -f "$deb" Depends)"
done
dpkg-deb -f "$libs" Depends | grep -q 'libqt6widgets6' ||
  fail "libtenax$soversion's dependencies miss Qt: $(dpkg-deb -f "$libs" Depends)"
dpkg-deb -f "$dev" Depends | grep -q 'qt6-base-dev' || fail "libtenax-dev does not need qt6-base-dev"
dpkg-deb -f "$libs" Maintainer | grep -vq 'example\.' || fail "a placeholder maintainer"

# Debian's own checks: no error, and no warning but one. CPack writes postinst and postrm that
# call ldconfig for a package of libraries under /usr/lib, beside the ldconfig trigger the
# package activates; the call is redundant, and CPack has no switch to leave it out.
lintian --fail-on error,warning --suppress-tags maintscript-calls-ldconfig \
  "$libs" "$dev" "$designer" "$demo" "$tools" ${python:+"$python"} >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian found faults"; }

# What each package holds: the libraries' one the shared libraries proper and nothing that a
# later SONAME's package would hold too; the development one no shared library proper; generic
# header names only under include/tenax.
root=$work/root
for deb in "$libs" "$designer" "$demo"; do dpkg-deb -x "$deb" "$root"; done
# tenax-tools: tenax-state and its manual page, on Qt Core alone (no display, no Qt Widgets), of
# the libraries' version; it runs from the unpacked root.
tools_files=$(dpkg-deb -c "$tools" | awk '{print $6}')
grep -qx './usr/bin/tenax-state' <<<"$tools_files" || fail "tenax-tools has no tenax-state"
grep -qx './usr/share/man/man1/tenax-state.1.gz' <<<"$tools_files" ||
  fail "tenax-tools has no manual page"
[ "$(dpkg-deb -f "$tools" Version)" = "$version" ] || fail "tenax-tools' version differs"
tools_depends=$(dpkg-deb -f "$tools" Depends)
grep -q 'libqt6core6' <<<"$tools_depends" || fail "tenax-tools does not name Qt Core: $tools_depends"
if grep -q 'libqt6widgets6\|libqt6gui6' <<<"$tools_depends"; then
  fail "tenax-state needs more than Qt Core: $tools_depends"
fi
dpkg-deb -x "$tools" "$work/tools-root"
"$work/tools-root/usr/bin/tenax-state" --help | grep -q '^Exit status' ||
  fail "tenax-state --help does not run"
libs_files=$(dpkg-deb -c "$libs" | awk '{print $6}')
dev_files=$(dpkg-deb -c "$dev" | awk '{print $6}')
for lib in tenaxplatform tenaxstate tenax tenaxqt; do
  so=$root/usr/$libdir/lib$lib.so.$soversion
  [ -e "$so" ] || fail "libtenax$soversion has no lib$lib.so.$soversion"
  dynamic=$(objdump -p "$so")
  grep -q "SONAME *lib$lib.so.$soversion\$" <<<"$dynamic" || fail "lib$lib: wrong SONAME"
  grep -qx "\./usr/$libdir/lib$lib.so" <<<"$dev_files" || fail "libtenax-dev has no lib$lib.so"
  grep -qx "\./usr/$libdir/pkgconfig/$lib.pc" <<<"$dev_files" || fail "libtenax-dev has no $lib.pc"
done
! grep -v "^\./usr/$libdir/libtenax[a-z]*\.so\.\|^\./usr/share/doc/libtenax$soversion/\|/\$" \
  <<<"$libs_files" || fail "libtenax$soversion holds more than the libraries"
grep -q '/libtenax[a-z]*\.so\.' <<<"$dev_files" && fail "libtenax-dev holds a shared library"
for f in "usr/$plugin_dir/libtenaxdesigner.so" usr/bin/tenaxdemo \
  usr/share/applications/tenaxdemo.desktop usr/share/icons/hicolor/scalable/apps/tenaxdemo.svg; do
  [ -e "$root/$f" ] || fail "no /$f"
done
# The ABI. The libraries export what the symbols file the package ships lists, not a symbol more
# or less: dpkg-gensymbols prints the difference (+ exported and not listed, - listed and gone),
# and scripts/update-symbols rewrites the file after an intended change. Their internals stay
# hidden (the few that the project's own libraries call across a library boundary are declared in
# headers that are not installed); the Designer plugin exports only Qt's plugin entry points.
sos=()
for lib in tenaxplatform tenaxstate tenax tenaxqt; do sos+=("$root/usr/$libdir/lib$lib.so.$soversion"); done
# The file describes the build that is shipped (RelWithDebInfo, -O2, as scripts/package makes it):
# the vtables of classes whose virtual functions are all inline are weak symbols of the libraries
# whose code keeps them, which depends on what the optimiser inlines, and a Debug build keeps
# inline functions out of line besides.
dpkg-deb -e "$libs" "$work/control"
if [ "$(getconf LONG_BIT)" != 64 ]; then
  echo "check-package: no symbols file on a $(getconf LONG_BIT)-bit architecture: the ABI is not compared"
elif [ "$config" != RelWithDebInfo ]; then
  echo "check-package: a ${config:-plain} build: the ABI is compared in RelWithDebInfo builds only"
else
  [ -f "$work/control/symbols" ] || fail "libtenax$soversion ships no symbols file"
  # dpkg-gensymbols counts a symbol as gone only when the version it checks is later than the
  # one that brought it: it checks a later build of this version.
  (cd "$work" && dpkg-gensymbols -c4 -p"libtenax$soversion" -v"$version+build" \
    -I"$work/control/symbols" -O"$work/symbols" "${sos[@]/#/-e}") >"$work/gensymbols.log" 2>&1 || {
    cat "$work/gensymbols.log" >&2
    fail "the libraries' symbols differ from cmake/debian/libtenax.symbols (diff above);" \
      "after an intended change of the ABI, run scripts/update-symbols"
  }
fi
internal=$(nm -DC --defined-only "${sos[@]}" |
  grep -E 'Tenax::detail::|Tenax::[A-Za-z:]*Private\b|::Impl\b|\(anonymous namespace\)') &&
  fail "the libraries export internals: $internal"
# (The linker's own marks of the data segment's end are in every shared object.)
plugin_exports=$(nm -D --defined-only "$root/usr/$plugin_dir/libtenaxdesigner.so" | awk '{print $3}' |
  grep -vxE 'qt_plugin_[a-z0-9_]+|__bss_start|_edata|_end') &&
  fail "the Designer plugin exports more than its entry points: $plugin_exports"

# Under /usr the libraries are on the loader's path: no binary carries a RUNPATH of its own.
for f in usr/bin/tenaxdemo "usr/$plugin_dir/libtenaxdesigner.so" \
  "usr/$libdir"/lib{tenaxplatform,tenaxstate,tenax,tenaxqt}.so."$soversion"; do
  dynamic=$(objdump -p "$root/$f")
  ! grep -q 'RUNPATH\|RPATH' <<<"$dynamic" || fail "/$f has a RUNPATH"
  libs_used=$(LD_LIBRARY_PATH=$root/usr/$libdir ldd "$root/$f")
  ! grep -q 'not found' <<<"$libs_used" || fail "/$f misses a library: $libs_used"
done

# Installed under another prefix (cmake --install), the binaries find the libraries relative to
# themselves.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/tenaxdemo "$plugin_dir/libtenaxdesigner.so"; do
  libs_used=$(env -u LD_LIBRARY_PATH ldd "$prefix/$f")
  ! grep -q 'not found' <<<"$libs_used" || fail "$prefix/$f misses a library: $libs_used"
  grep -q "libtenax" <<<"$libs_used" || fail "$prefix/$f uses no Tenax library"
  ! grep "libtenax" <<<"$libs_used" | grep -vq "=> $prefix/" ||
    fail "$prefix/$f loads Tenax from elsewhere: $libs_used"
done

dpkg-deb -x "$dev" "$root"
[ "$(ls "$root/usr/include")" = tenax ] || fail "headers outside include/tenax: $(ls "$root/usr/include")"
export LD_LIBRARY_PATH=$root/usr/$libdir
export XDG_CONFIG_HOME=$work/config HOME=$work/home QT_QPA_PLATFORM=offscreen
export PKG_CONFIG_PATH=$root/usr/$libdir/pkgconfig

# Users add the prefix's include folder and nothing under it, so that the generic names inside
# (Forms.h, core/Classes.h) never meet theirs: every pkg-config file and CMake target says so, and
# every installed header compiles on its own with only that folder (and Qt's).
# shellcheck disable=SC2016
for pc in "$root/usr/$libdir"/pkgconfig/*.pc; do
  [ "$(grep '^Cflags:' "$pc")" = 'Cflags: -I${includedir}' ] ||
    fail "$(basename "$pc") adds more than the include folder: $(grep '^Cflags:' "$pc")"
done
# shellcheck disable=SC2016
grep 'INTERFACE_INCLUDE_DIRECTORIES' "$root/usr/$libdir/cmake/Tenax/TenaxTargets.cmake" |
  grep -v '"${_IMPORT_PREFIX}/include"$' && fail "a CMake target adds more than the include folder"
qt_cflags=$(pkg-config --cflags Qt6Widgets)
(cd "$root/usr/include" && find tenax -name '*.h' | sort) >"$work/headers"
[ "$(wc -l <"$work/headers")" -ge 30 ] || fail "too few headers installed: $(cat "$work/headers")"
compile_header() {
  # shellcheck disable=SC2086
  echo "#include <$1>" | c++ -std=c++20 -fsyntax-only -x c++ -I"$root/usr/include" $qt_cflags - ||
    { echo "check-package: <$1> does not compile on its own" >&2; return 1; }
}
export -f compile_header
export root qt_cflags
xargs -P 2 -I{} bash -c 'compile_header {}' <"$work/headers" || fail "headers do not compile"
# The check above would pass if a bare name resolved: make sure one does not.
# shellcheck disable=SC2046
! echo '#include <core/Classes.h>' |
  c++ -std=c++20 -fsyntax-only -x c++ -I"$root/usr/include" $(pkg-config --cflags tenax tenaxqt) - \
    2>/dev/null || fail "a bare <core/Classes.h> resolves"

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
# The Python module: where Debian's Python finds it under /usr, on PyQt6, importing the library
# of the package beside it.
if [ -n "$python" ]; then
  dpkg-deb -f "$python" Depends | grep -q 'python3-pyqt6' || fail "python3-tenax does not need PyQt6"
  dpkg-deb -x "$python" "$root"
  site=$root/usr/lib/python3/dist-packages
  ls "$site"/tenax.*.so >/dev/null || fail "python3-tenax has no module in /usr/lib/python3/dist-packages"
  PYTHONPATH=$site /usr/bin/python3 -c 'import tenax; from PyQt6.QtWidgets import QApplication, QWidget
app = QApplication([]); w = QWidget(); k = tenax.Keeper(w, "pkg"); assert k.parent() is w' ||
    fail "the packaged module does not import"
fi
echo "check-package: libtenax$soversion, libtenax-dev, tenax-designer-plugin, tenax-demo, tenax-tools${python:+ and python3-tenax} $version built, checked, unpacked and used"
