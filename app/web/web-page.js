// The page's side of the browser game, placed inside the game's module (emscripten --pre-js) after
// the backend's (backends/web/web-backend.js): the canvas's size, the frame loop (one game step
// per animation frame, none while the page is hidden), the input's wiring and the test hook.
'use strict';

// Module.hsStart({onFirstFrame}) starts the game on Module.canvas. The page's URL may carry
// ?seed=N for a reproducible run (the browser test uses it).
Module.hsStart = (options) => {
  const canvas = Module.canvas, background = document.getElementById('background');
  // The page's request to turn a sideways phone upright (style.css decides when it shows).
  const turn = document.getElementById('turn');
  const sideways = () => !!turn && getComputedStyle(turn).display !== 'none';
  let raf = 0, hidden = document.hidden || sideways(), firstFrame = true;
  const stats = { frames: 0, workMs: 0, firstFrameMs: 0 };

  // The safe area's insets, top, right, bottom, left: the stage's padding (style.css).
  const stage = canvas.parentElement;
  const insets = () => {
    const s = getComputedStyle(stage);
    return [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map((v) => parseFloat(v) || 0);
  };
  function layout() {
    const [top, right, bottom, left] = insets();
    const vw = Math.max(1, window.innerWidth - left - right), vh = Math.max(1, window.innerHeight - top - bottom);
    const cssW = _hs_play_width(vw, vh), cssH = vh;
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(cssW * dpr)), h = Math.max(1, Math.round(cssH * dpr));
    for (const c of background ? [canvas, background] : [canvas]) {
      c.style.width = cssW + 'px';
      c.style.height = cssH + 'px';
    }
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      return true;
    }
    return false;
  }
  layout();
  const seedParam = new URLSearchParams(location.search).get('seed');
  const seed = seedParam !== null && /^\d{1,9}$/.test(seedParam) ? Number(seedParam)
    : crypto.getRandomValues(new Uint32Array(1))[0];
  // The game is built in a task of its own, not in the one that made the module (each is long
  // enough on a slow phone); its frames start once it is.
  let started = false;
  stats.moduleReadyMs = performance.now();
  setTimeout(() => {
    const s0 = performance.now();
    _hs_start(canvas.width, canvas.height, seed);
    stats.startMs = performance.now() - s0;
    started = true;
    if (!hidden && !raf) raf = requestAnimationFrame(tick);
  }, 0);

  const relayout = () => {
    if (layout()) _hs_resize(canvas.width, canvas.height);
    visibility();
  };
  window.addEventListener('resize', relayout);
  // Tests stand in a phone's insets (a browser without them cannot be made to report any).
  Module.hsSetInsets = (top, right, bottom, left) => {
    stage.style.padding = `${top}px ${right}px ${bottom}px ${left}px`;
    relayout();
  };

  Module.hsInput(canvas, _hs_pointer, _hs_key);

  // Pictures are painted at their size, and the sounds made, in tasks of their own, one after
  // each frame, so that no frame carries its drawing and that work both.
  const between = new MessageChannel();
  let queued = false;
  between.port1.onmessage = () => {
    queued = false;
    if (!hidden) _hs_between();
  };

  function tick(t) {
    raf = 0;
    if (hidden) return;
    const t0 = performance.now();
    // 2: not started yet (finding out whether the page is served by the online board): no frame.
    if (_hs_frame(t) === 2) {
      raf = requestAnimationFrame(tick);
      return;
    }
    const t1 = performance.now();
    if (!queued && _hs_pending()) {
      queued = true;
      between.port2.postMessage(0);
    }
    ++stats.frames;
    stats.workMs += t1 - t0;
    if (firstFrame && _hs_shown()) {
      firstFrame = false;
      stats.firstFrameMs = t1;
      stats.firstStepMs = t1 - t0;
      stats.firstCanvas = Object.assign({}, Module.hsCanvas.timing);
      if (options && options.onFirstFrame) options.onFirstFrame();
    }
    raf = requestAnimationFrame(tick);
  }
  // Hidden, or the phone turned sideways: no frames, a run under way pauses, the store is flushed,
  // sound pauses; shown: the game goes on where it was.
  function visibility() {
    const now = document.hidden || sideways();
    if (now === hidden) return;
    hidden = now;
    _hs_visibility(hidden ? 1 : 0);
    if (!hidden && !raf && started) raf = requestAnimationFrame(tick);
  }
  document.addEventListener('visibilitychange', visibility);
  window.addEventListener('pagehide', () => _hs_visibility(1));

  Module.state = (full) => JSON.parse(UTF8ToString(_hs_state(full ? 1 : 0)));
  // A recorded run handed to the game (a replay's text): watch it, or race it as the ghost.
  function withBytes(text, call) {
    const bytes = new TextEncoder().encode(text);
    const p = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, p);
    try { return call(p, bytes.length) === 1; } finally { _free(p); }
  }
  Module.watch = (text) => withBytes(text, _hs_watch);
  Module.ghost = (text) => withBytes(text, _hs_ghost);
  Module.stats = stats;
};
