#!/usr/bin/env bash
# Builds the page, web/dist/: static files for any static server (no server code, no
# cross-origin isolation needed), e.g. python3 -m http.server -d web/dist.
#
#   bash web/build.sh [OUT_DIR [PACKAGE_DIR [NPM_DIR]]]
#
# The rules (chess.js) and the board (cm-chessboard) come from npm, pinned by
# web/package-lock.json and installed into NPM_DIR (default web/); the engine is the
# package in PACKAGE_DIR (default wasm/, built by wasm/build.sh when its morvane.wasm is
# missing).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-web/dist}")
package=$(realpath -m "${2:-wasm}")
npm_dir=$(realpath -m "${3:-web}")

command -v npm >/dev/null || {
  echo "== installing nodejs npm"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends nodejs npm
}
[ -f "$package/morvane.wasm" ] || bash wasm/build.sh "$package"
modules=$npm_dir/node_modules
if [ ! -d "$modules" ] || [ web/package-lock.json -nt "$modules" ]; then
  mkdir -p "$npm_dir"
  [ "$npm_dir" = "$PWD/web" ] || cp web/package.json web/package-lock.json "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund)
  touch "$modules"
fi

rm -rf "$out"
mkdir -p "$out/vendor/chess.js" "$out/vendor/cm-chessboard" "$out/morvane"
cp web/src/index.html web/src/app.js web/src/style.css "$out/"
mkdir -p "$out/review"
cp web/src/review/*.js web/src/review/*.css "$out/review/"
cp "$modules/chess.js/dist/esm/chess.js" "$modules/chess.js/LICENSE" "$out/vendor/chess.js/"
cp -r "$modules/cm-chessboard/src" "$modules/cm-chessboard/LICENSE" "$out/vendor/cm-chessboard/"
mkdir -p "$out/vendor/cm-chessboard/assets"
(cd "$modules/cm-chessboard/assets" && cp --parents chessboard.css pieces/standard.svg \
  extensions/markers/markers.css extensions/markers/markers.svg \
  extensions/arrows/arrows.css extensions/arrows/arrows.svg \
  extensions/promotion-dialog/promotion-dialog.css "$out/vendor/cm-chessboard/assets/")
cp "$package/index.js" "$package/engine.js" "$package/search.js" "$package/worker.js" "$package/runtime.js" "$package/morvane.wasm" \
  "$package/morvane-node.wasm" "$package/LICENSE" "$out/morvane/"
echo "$out: $(du -sk "$out" | cut -f1) KB, $(find "$out" -type f | wc -l) files"
