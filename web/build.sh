#!/usr/bin/env bash
# Builds the page, web/dist/: static files for any static server (no server code, no
# cross-origin isolation needed), e.g. python3 -m http.server -d web/dist.
#
#   bash web/build.sh [OUT_DIR [PACKAGE_DIR [NPM_DIR]]]
#
# Vite bundles the page's modules with the rules (chess.js) and the board (cm-chessboard),
# all from npm, pinned by web/package-lock.json and installed into NPM_DIR (default web/).
# The engine is the package in PACKAGE_DIR (default wasm/, built by wasm/build.sh when its
# morvane.wasm is missing), copied beside the page. The board's sprites, the manifest and
# icons are copied; the service worker gets the list of every file and a cache name made
# from their hash, so a new build replaces what a browser keeps offline.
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
[ "$npm_dir" = "$PWD/web" ] || ln -sfn "$modules" web/node_modules

rm -rf "$out"
(cd web && MORVANE_PAGE_OUT="$out" "$modules/.bin/vite" build --config vite.config.js)
assets=$out/vendor/cm-chessboard/assets
mkdir -p "$assets" "$out/morvane"
(cd "$modules/cm-chessboard/assets" && cp --parents pieces/standard.svg extensions/markers/markers.svg \
  extensions/arrows/arrows.svg "$assets/")
cp "$modules/cm-chessboard/LICENSE" "$out/vendor/cm-chessboard/"
mkdir -p "$out/vendor/chess.js" && cp "$modules/chess.js/LICENSE" "$out/vendor/chess.js/"
cp "$package/index.js" "$package/engine.js" "$package/search.js" "$package/worker.js" "$package/runtime.js" "$package/morvane.wasm" \
  "$package/morvane-node.wasm" "$package/LICENSE" "$out/morvane/"
cp web/static/manifest.webmanifest web/static/icon.svg web/static/icon-192.png web/static/icon-512.png "$out/"

# The service worker: every file but the licences (never loaded), itself and the two engine
# modules (it keeps the one the browser loads); its name hashes them all.
all=$(cd "$out" && find . -type f ! -name LICENSE ! -name sw.js | sed 's|^\./||' | sort)
files=$(echo "$all" | grep -v '\.wasm$')
build=$( { (cd "$out" && echo "$all" | xargs sha256sum); sha256sum web/static/sw.js; } | sha256sum | cut -c1-16)
list=$(printf '%s\n' "./" $files | python3 -c 'import json,sys; print(json.dumps([l.strip() for l in sys.stdin if l.strip()]))')
python3 - "$out/sw.js" "$build" "$list" <<'PY'
import sys
path, build, files = sys.argv[1:]
text = open("web/static/sw.js").read().replace("__BUILD__", build).replace("__FILES__", files)
open(path, "w").write(text)
PY
echo "$out: $(du -sk "$out" | cut -f1) KB, $(find "$out" -type f | wc -l) files, build $build"
