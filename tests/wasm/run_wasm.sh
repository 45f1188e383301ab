#!/usr/bin/env bash
# CI's WebAssembly stage: builds the engine for WebAssembly (wasm/build.sh), tests it in
# Node through the morvane-wasm command and createEngine() against the native engine
# (build/morvane, built first when missing), replays the fuzz corpus through it, tests the
# promise API (search(), with chess.js to judge the moves), tests createEngine() in a page
# (Chromium, and Firefox ESR where installed), builds the page (web/build.sh) and tests it
# in Chromium, Firefox ESR and WebKit, then packs the package and builds an app with it
# under each bundler (tests/bundlers), each run in all three browsers. Installs what is
# missing with apt-get (as root), as .ci/run does; the npm packages come pinned by their
# lockfiles. Screenshots of the page land in build-wasm/screenshots/, the bundler apps in
# build-wasm/bundlers/.
set -euo pipefail
cd "$(dirname "$0")/../.."
start=$SECONDS

missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
command -v python3 >/dev/null || missing+=(python3)
command -v chromium >/dev/null || missing+=(chromium)
command -v cmake >/dev/null || missing+=(cmake)
command -v firefox-esr >/dev/null || missing+=(firefox-esr)
command -v WebKitWebDriver >/dev/null || missing+=(webkit2gtk-driver)
[ -x /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser ] || missing+=(libwebkit2gtk-4.1-0)
command -v xvfb-run >/dev/null || missing+=(xvfb)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash wasm/build.sh
if [ ! -x build/morvane ] || [ ! -x build/morvane-perft ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j2 --target morvane morvane-perft
fi

echo "== Node: the command and createEngine against the native engine"
node tests/wasm/engine_test.mjs "$PWD/build/morvane" "$PWD/wasm" "$PWD/build-wasm"
echo "== Node: the fuzz corpus through morvane-wasm"
node tests/wasm/fuzz_replay.mjs "$PWD/build/morvane" "$PWD/wasm"

(cd tests/browsers && npm ci --no-audit --no-fund)
(cd tests/web && npm ci --no-audit --no-fund)
echo "== Node: the promise API, search() and stop()"
node tests/wasm/search_test.mjs "$PWD/wasm" "$PWD/tests/web/node_modules"
echo "== createEngine in a page: the path taken, and what a broken install rejects with"
node tests/wasm/browser_errors_test.mjs "$PWD/wasm" "$(command -v chromium)" chromium
if command -v firefox-esr >/dev/null; then
  node tests/wasm/browser_errors_test.mjs "$PWD/wasm" "$(command -v firefox-esr)" firefox
fi
echo "== The page in Chromium, Firefox ESR and WebKit"
bash web/build.sh
node tests/web/page_test.mjs web/dist chromium,firefox,webkit build-wasm/screenshots
echo "== Node: the game review's modules (PGN, judging, the searches, the export, kept reviews)"
node --test tests/web/review/
echo "== The game review in Chromium, Firefox ESR and WebKit"
node tests/web/review_page_test.mjs web/dist chromium,firefox,webkit build-wasm/screenshots
echo "== The package in an app per bundler"
node tests/bundlers/run_bundlers.mjs --package "$PWD/wasm" --work "$PWD/build-wasm/bundlers" --browsers chromium,firefox,webkit --dev
echo "== WebAssembly stage: $((SECONDS - start)) s"
