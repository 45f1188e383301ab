// The page's service worker: the site in one cache named after the build, so the
// page opens and plays offline after one visit, and a new build (a new name) replaces the
// old cache as soon as it is installed. The build writes the list and the name.
const cache_name = "morvane-__BUILD__";
const files = __FILES__;
// The engine's module this browser runs, as the engine's worker chooses it.
const jspi = typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";
const engine_module = jspi ? "__JSPI_MODULE__" : "__ASYNCIFY_MODULE__";

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cache_name).then((cache) => cache.addAll([...files, engine_module])).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("morvane-") && n !== cache_name).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// The cache first (it holds exactly this build); the network for anything else, kept for
// next time: the engine's module is one of two (the browser's choice), so only the one
// this browser loads is downloaded and kept.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    caches.open(cache_name).then((cache) =>
      cache.match(request, { ignoreSearch: true }).then(
        (hit) =>
          hit ??
          fetch(request).then((response) => {
            if (response.ok) cache.put(request, response.clone());
            return response;
          }),
      ),
    ),
  );
});
