#!/usr/bin/env bash
# CI's WebAssembly stage: builds the engine for WebAssembly (wasm/build.sh), tests it in
# Node through the morvane-wasm command and createEngine() against the native engine
# (build/morvane, built first when missing), replays the fuzz corpus through it, builds the
# page (web/build.sh) and tests it in headless Chromium. Installs what is missing with
# apt-get (as root), as .ci/run does; the npm packages come pinned by their lockfiles.
# Screenshots of the page land in build-wasm/screenshots/.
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

echo "== The page in headless Chromium"
bash web/build.sh
echo "== Node: the game review's modules (PGN, judging, the searches, the export)"
node --test tests/web/review/
(cd tests/web && npm ci --no-audit --no-fund)
node tests/web/page_test.mjs web/dist "$(command -v chromium)" build-wasm/screenshots
echo "== The game review in Chromium, Firefox ESR and WebKit"
(cd tests/browsers && npm ci --no-audit --no-fund)
node tests/web/review_page_test.mjs web/dist chromium,firefox,webkit build-wasm/screenshots
echo "== WebAssembly stage: $((SECONDS - start)) s"
