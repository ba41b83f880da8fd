// The service worker: keeps the game's files from the first visit, so that the game opens and
// plays offline. Its version is stamped at build time from the files' contents; a new build makes
// a new worker, which fills a new cache and drops the old one.
'use strict';
const CACHE = 'hopscale-@HS_PAGE_VERSION@';
const FILES = ['./', 'index.html', 'style.css', 'main.js', 'hopscale.js', 'hopscale.wasm', 'audio-worklet.js',
               'manifest.webmanifest', 'icon.svg'];

// Each file is fetched afresh, past the browser's HTTP cache: a new build must not fill its cache
// with the old build's files, whatever caching headers the server sends.
self.addEventListener('install', (event) => {
  const fresh = FILES.map((f) => new Request(f, { cache: 'reload' }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('hopscale-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The cache first: the files of one build always come together.
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
