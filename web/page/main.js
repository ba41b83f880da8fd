// The page around the game: checks that the browser can run it, sizes the canvas, starts the game
// module (hopscale.js, with the web backend inside) and registers the service worker that makes
// the game playable offline. No inline script: the page's security policy forbids it.
'use strict';
(() => {
  const loading = document.getElementById('loading');
  const message = document.getElementById('message');
  const canvas = document.getElementById('game');
  loading.classList.add('scripts');

  function fail(text) {
    loading.classList.add('done');
    message.textContent = text;
    message.hidden = false;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('Hopscale needs WebAssembly, which this browser has switched off or does not have. Turn it on, or open the page in a current browser.');
    return;
  }
  if (typeof createHopscale !== 'function') {
    fail('The game could not be loaded. Check the connection and reload the page.');
    return;
  }
  // A long press must not select or open a menu; on the canvas a double tap or a pinch is play
  // (its touch-action), the page around it may still be zoomed.
  for (const type of ['contextmenu', 'selectstart', 'dragstart']) {
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  }
  canvas.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });

  // A message with one button (the game open in another tab, a new version ready).
  function ask(text, label, action) {
    fail(text);
    const button = document.createElement('button');
    button.textContent = label;
    button.addEventListener('click', action, { once: true });
    message.appendChild(button);
  }

  // One tab plays at a time: two would each save over the other's progress. This tab holds the
  // lock while it plays; a second tab waits until asked and then takes the lock over, and the
  // first stops saving and says where the game went. Without Web Locks, as before.
  const kLock = 'hopscale-progress';
  let game = null;
  function openElsewhere() {
    if (game) game.hsSavesStopped = true;  // read by the backend's storage calls
    ask('Hopscale is open in another tab.', 'Play here', () =>
      navigator.locks.request(kLock, { steal: true }, () => location.reload()));
  }
  function oneTab(play, tries = 5) {
    if (!navigator.locks) return play();
    navigator.locks.request(kLock, { ifAvailable: true }, (lock) => {
      // A reload's page can ask before the page it replaces has let go: asked again shortly.
      if (!lock && tries > 1) {
        setTimeout(() => oneTab(play, tries - 1), 200);
        return undefined;
      }
      if (!lock) {
        ask('Hopscale is open in another tab.', 'Play here', () =>
          navigator.locks.request(kLock, { steal: true }, () => {
            message.hidden = true;
            message.textContent = '';
            play();
            return new Promise(() => {});
          }).catch(openElsewhere));
        return undefined;
      }
      play();
      return new Promise(() => {});  // held for as long as the page is open
    }).catch(openElsewhere);  // taken over by another tab
  }

  // A new build that took over while this page runs: offered at once rather than at the next load.
  if ('serviceWorker' in navigator && navigator.serviceWorker.controller) {
    navigator.serviceWorker.addEventListener('controllerchange', () =>
      ask('A new version of Hopscale is ready.', 'Reload', () => location.reload()), { once: true });
  }

  oneTab(() => createHopscale({
    canvas,
    printErr: (t) => console.warn(t),
    onAbort: () => fail('The game stopped because of an error. Reload the page to play again.'),
  }).then((instance) => {
    game = instance;
    game.hsStart({
      onFirstFrame: () => {
        loading.classList.add('done');
        // After the first frame, so that it does not compete with the game's own files. A load
        // that a worker already serves asks for a new build (the browser alone may wait
        // minutes); the worker script itself is never taken from the HTTP cache.
        const workers = navigator.serviceWorker;
        if (workers && workers.controller) {
          workers.getRegistration().then((r) => r && r.update()).catch((e) => console.warn('No new build: ' + e));
        } else if (workers && window.isSecureContext) {
          workers.register('sw.js', { updateViaCache: 'none' }).catch((e) => console.warn('Offline play is not available: ' + e));
        }
      },
    });
    window.hopscale = game;
  }, (e) => fail('The game could not start: ' + e)));
})();
