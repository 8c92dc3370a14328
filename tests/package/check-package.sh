#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds and runs consumer projects against it: one
# on the component layer, and a Qt application whose main.cpp is README's snippet as written.
set -euo pipefail
build=$1
src=$2
plugin_dir=$3
readme=$src/../../README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/$plugin_dir/libtenaxdesigner.so" || {
  echo "no Designer plugin in $work/prefix/$plugin_dir" >&2
  exit 1
}
cmake -S "$src/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
QT_QPA_PLATFORM=offscreen "$work/consumer/consumer"

cp -r "$src/consumer-qt" "$work/consumer-qt-src"
# The first C++ block after the heading "Keep the state of a Qt application".
awk '/^## Keep the state of a Qt application/ {s=1} s && /^```cpp/ {c=1; next} c && /^```/ {exit} c' \
  "$readme" >"$work/consumer-qt-src/main.cpp"
grep -q 'Tenax::Keeper keeper(&w, "notes");' "$work/consumer-qt-src/main.cpp"
cmake -S "$work/consumer-qt-src" -B "$work/consumer-qt" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer-qt" >/dev/null
# The window closes itself at once: the first run saves the text, the second finds it back.
export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
CONSUMER_TEXT="kept across runs" "$work/consumer-qt/consumer-qt" >/dev/null
test -f "$work/config/tenax/notes.ini"
out=$("$work/consumer-qt/consumer-qt")
[ "$out" = "kept across runs" ] || { echo "consumer-qt: found \"$out\""; exit 1; }
echo "consumer-qt: $out"
