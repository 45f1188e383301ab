#!/usr/bin/env bash
# Builds the page, web/dist/: static files for any static server (no server code, no
# cross-origin isolation needed), e.g. python3 -m http.server -d web/dist.
#
#   bash web/build.sh [OUT_DIR [PACKAGE_DIR [NPM_DIR]]]
#
# Vite bundles the page's modules with the rules (chess.js) and the board (cm-chessboard),
# all from npm, pinned by web/package-lock.json and installed into NPM_DIR (default web/).
# The engine is the package in PACKAGE_DIR (default wasm/, built by wasm/build.sh when its
# morvane.wasm is missing), packed with `npm pack` and installed from that tarball as an app
# installs it (the page imports "morvane"; Vite bundles its worker and modules). The board's
# sprites, the manifest and icons are copied; the service worker gets the list of every file and a cache name made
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

# The package from its packed tarball. --no-save: the lockfile pins the page's own tools,
# and an install of a tarball of an unchanged version could otherwise come from npm's cache.
pack=$(mktemp -d)
trap 'rm -rf "$pack"' EXIT
tarball=$(cd "$package" && npm pack --silent --pack-destination "$pack" | tail -1)
(cd "$npm_dir" && npm install --no-save --no-audit --no-fund --silent "$pack/$tarball")
mkdir "$pack/unpacked" && tar -xzf "$pack/$tarball" -C "$pack/unpacked"
# The installed files must be the packed ones, byte for byte.
(cd "$pack/unpacked/package" && find . -type f | sort) > "$pack/packed.list"
(cd "$modules/morvane" && find . -type f | sort) > "$pack/installed.list"
diff -q "$pack/packed.list" "$pack/installed.list" >/dev/null || { echo "web/build.sh: the installed morvane is not the packed one" >&2; exit 1; }
while read -r f; do
  cmp -s "$pack/unpacked/package/$f" "$modules/morvane/$f" || { echo "web/build.sh: installed $f differs from the packed one" >&2; exit 1; }
done < "$pack/packed.list"

rm -rf "$out"
(cd web && MORVANE_PAGE_OUT="$out" "$modules/.bin/vite" build --config vite.config.js)
assets=$out/vendor/cm-chessboard/assets
mkdir -p "$assets"
(cd "$modules/cm-chessboard/assets" && cp --parents pieces/standard.svg extensions/markers/markers.svg \
  extensions/arrows/arrows.svg "$assets/")
cp "$modules/cm-chessboard/LICENSE" "$out/vendor/cm-chessboard/"
mkdir -p "$out/vendor/chess.js" && cp "$modules/chess.js/LICENSE" "$out/vendor/chess.js/"
mkdir -p "$out/vendor/morvane" && cp "$modules/morvane/LICENSE" "$out/vendor/morvane/"
cp web/static/manifest.webmanifest web/static/icon.svg web/static/icon-192.png web/static/icon-512.png "$out/"

# The service worker: every file but the licences (never loaded), itself and the two engine
# modules (it keeps the one the browser loads); its name hashes them all.
all=$(cd "$out" && find . -type f ! -name LICENSE ! -name sw.js | sed 's|^\./||' | sort)
files=$(echo "$all" | grep -v '\.wasm$')
build=$( { (cd "$out" && echo "$all" | xargs sha256sum); sha256sum web/static/sw.js; } | sha256sum | cut -c1-16)
list=$(printf '%s\n' "./" $files | python3 -c 'import json,sys; print(json.dumps([l.strip() for l in sys.stdin if l.strip()]))')
# The two engine modules as Vite named them: the worker loads one of them.
jspi_module=$(cd "$out" && find assets -name 'morvane-node-*.wasm')
asyncify_module=$(cd "$out" && find assets -name 'morvane-*.wasm' ! -name 'morvane-node-*')
[ -n "$jspi_module" ] && [ -n "$asyncify_module" ] || { echo "web/build.sh: the engine's modules are missing from the bundle" >&2; exit 1; }
python3 - "$out/sw.js" "$build" "$list" "$jspi_module" "$asyncify_module" <<'PY'
import sys
path, build, files, jspi, asyncify = sys.argv[1:]
text = open("web/static/sw.js").read().replace("__BUILD__", build).replace("__FILES__", files)
text = text.replace("__JSPI_MODULE__", jspi).replace("__ASYNCIFY_MODULE__", asyncify)
open(path, "w").write(text)
PY
echo "$out: $(du -sk "$out" | cut -f1) KB, $(find "$out" -type f | wc -l) files, build $build"
