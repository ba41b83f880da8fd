// The page around the game: checks that the browser can run it, sizes the canvas, starts the game
// module (hopscale.js, with the web backend inside) and registers the service worker that makes
// the game playable offline. No inline script: the page's security policy forbids it.
'use strict';
(() => {
  const loading = document.getElementById('loading');
  const message = document.getElementById('message');
  const canvas = document.getElementById('game');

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

  createHopscale({
    canvas,
    printErr: (t) => console.warn(t),
    onAbort: () => fail('The game stopped because of an error. Reload the page to play again.'),
  }).then((game) => {
    game.hsStart({
      onFirstFrame: () => {
        loading.classList.add('done');
        // After the first frame, so that it does not compete with the game's own files.
        if ('serviceWorker' in navigator && window.isSecureContext) {
          navigator.serviceWorker.register('sw.js').catch((e) => console.warn('Offline play is not available: ' + e));
        }
      },
    });
    window.hopscale = game;
  }, (e) => fail('The game could not start: ' + e));
})();
