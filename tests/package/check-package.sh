#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds and runs a consumer project against it.
set -euo pipefail
build=$1
src=$2
plugin_dir=$3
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
