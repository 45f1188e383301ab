// The page's service worker: the whole site in one cache named after the build, so the
// page opens and plays offline after one visit, and a new build (a new name) replaces the
// old cache as soon as it is installed. The build writes the list and the name.
const cache_name = "morvane-__BUILD__";
const files = __FILES__;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cache_name).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("morvane-") && n !== cache_name).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// The cache first (it holds exactly this build); the network for anything else.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    caches.open(cache_name).then((cache) =>
      cache.match(request, { ignoreSearch: true }).then((hit) => hit ?? fetch(request)),
    ),
  );
});
