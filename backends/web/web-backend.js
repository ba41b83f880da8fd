// The browser side of the web backend, placed inside the game's module (emscripten --pre-js):
// the canvas that rasterises the draw list, Web Audio, and pointer and key input. The C++ side
// (backends/web/*.cpp) calls into Module.hsCanvas / hsAudio through EM_JS; the page
// (app/web/web-page.js) hands Module.hsInput the functions the events go to.
'use strict';

// ---- Canvas: the draw list --------------------------------------------------------------------
// The list comes as 32-bit words (WebRenderDevice.cpp writes them): a header, then one record of
// kRecordWords per item. Pictures are uploaded once per size into shared atlas canvases (a canvas
// each would cost more to make than to fill); a tinted copy is made once per colour into atlases
// of their own, which start afresh when full.
Module.hsCanvas = (() => {
  const kRecordWords = 24, kHeaderWords = 11, kAtlas = 1024, kGap = 2;
  const pictures = [];  // id -> {src, sx, sy, w, h}
  const timing = { uploadMs: 0, drawMs: 0, uploads: 0 };  // for the figures
  let ctx = null, backCtx, frame = 0;

  // A canvas the browser dropped (a phone short of memory) comes back empty: drawn whole again.
  function restored() {
    drawnW = drawnH = 0;
    backSize = '';
    fonts = new WeakMap();
  }
  function context() {
    if (!ctx) {
      ctx = Module.canvas.getContext('2d');
      Module.canvas.addEventListener('contextrestored', restored);
    }
    return ctx;
  }
  function backContext() {
    if (backCtx === undefined) {
      const b = document.getElementById('background');
      backCtx = b ? b.getContext('2d', { alpha: false }) : null;
      if (b) b.addEventListener('contextrestored', restored);
    }
    return backCtx;
  }
  function css(r, g, b, a) {
    const c = (v) => Math.round(Math.min(1, Math.max(0, v)) * 255);
    return a === undefined ? `rgb(${c(r)},${c(g)},${c(b)})` : `rgba(${c(r)},${c(g)},${c(b)},${Math.min(1, Math.max(0, a))})`;
  }

  // Shelf packing into pages of kAtlas x kAtlas (small, so a new one is quick to make); a larger picture gets its own.
  function packer() {
    const pages = [];
    let page = null, x = 0, y = 0, row = 0;
    return {
      place(w, h) {
        if (w + kGap > kAtlas || h + kGap > kAtlas) {
          const c = document.createElement('canvas');
          c.width = w;
          c.height = h;
          return { src: c, g: c.getContext('2d'), sx: 0, sy: 0 };
        }
        if (page && x + w + kGap > kAtlas) { x = 0; y += row; row = 0; }
        if (!page || y + h + kGap > kAtlas) {
          const c = document.createElement('canvas');
          c.width = c.height = kAtlas;
          page = { src: c, g: c.getContext('2d') };
          pages.push(page);
          x = y = row = 0;
        }
        const at = { src: page.src, g: page.g, sx: x, sy: y };
        x += w + kGap;
        row = Math.max(row, h + kGap);
        return at;
      },
      reset() { pages.length = 0; page = null; },
      get pages() { return pages.length; },
    };
  }
  const uploads = packer(), tints = packer();
  let tinted = new Map();  // 'id:r,g,b' -> placed copy

  // Rows [y, y + rows) of a picture; it is drawn from its last rows on.
  const placing = new Map();  // id -> its place while its rows come in
  function uploadRows(id, w, h, y, rows, rgba) {
    const u0 = performance.now();
    if (y === 0) {
      // One picture comes in bands at a time: a new one means the last was given up.
      if (rows < h) placing.clear();
      placing.set(id, uploads.place(w, h));
    }
    const at = placing.get(id);
    if (at) {
      at.g.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * rows * 4).slice(), w, rows), at.sx, at.sy + y);
      if (y + rows >= h) {
        placing.delete(id);
        pictures[id] = { src: at.src, sx: at.sx, sy: at.sy, w, h };
        ++timing.uploads;
      }
    }
    timing.uploadMs += performance.now() - u0;
  }

  // The picture multiplied by a colour: the colour over it with "multiply", cut to its alpha.
  function tint(id, r, g, b) {
    const p = pictures[id];
    if (r >= 1 && g >= 1 && b >= 1) return p;
    const key = id + ':' + Math.round(r * 255) + ',' + Math.round(g * 255) + ',' + Math.round(b * 255);
    let t = tinted.get(key);
    if (!t) {
      if (tints.pages >= 8) {  // colours that animate leave copies behind: start afresh
        tints.reset();
        tinted = new Map();
      }
      const at = tints.place(p.w, p.h), x = at.g;
      x.save();
      x.beginPath();
      x.rect(at.sx, at.sy, p.w, p.h);
      x.clip();
      x.clearRect(at.sx, at.sy, p.w, p.h);
      x.drawImage(p.src, p.sx, p.sy, p.w, p.h, at.sx, at.sy, p.w, p.h);
      x.globalCompositeOperation = 'multiply';
      x.fillStyle = css(r, g, b);
      x.fillRect(at.sx, at.sy, p.w, p.h);
      x.globalCompositeOperation = 'destination-in';
      x.drawImage(p.src, p.sx, p.sy, p.w, p.h, at.sx, at.sy, p.w, p.h);
      x.restore();
      t = { src: at.src, sx: at.sx, sy: at.sy, w: p.w, h: p.h };
      tinted.set(key, t);
    }
    return t;
  }
  // Texts come laid out (engine/render/TextLayout.h): a line at a time, with its shadow. Setting a
  // context's font parses it, so it is set only when the size changes (a context forgets it when
  // its canvas is resized: `fonts` is then emptied); widths are kept, as the layout asks for the
  // same ones every frame.
  let fonts = new WeakMap();  // context -> the size its font was set to
  function font(x, px) {
    if (fonts.get(x) === px) return;
    fonts.set(x, px);
    x.font = `bold ${px}px system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif`;
    x.textBaseline = 'top';
    x.textAlign = 'left';
  }
  let measurer = null, widths = new Map();
  function measure(ptr, len, px) {
    const str = UTF8ToString(ptr, len), key = px + ' ' + str;
    let width = widths.get(key);
    if (width === undefined) {
      if (!measurer) measurer = document.createElement('canvas').getContext('2d');
      font(measurer, px);
      width = measurer.measureText(str).width;
      if (widths.size >= 4096) widths = new Map();  // texts that count up leave widths behind
      widths.set(key, width);
    }
    return width;
  }
  function line(x, str, left, top, px, r, g, b, a, shadow, drop) {
    if (!str || px <= 0) return;
    font(x, px);
    top += px * 0.08;  // the font's ink starts this far below a 'top' baseline
    if (shadow > 0) {
      x.fillStyle = css(0, 0, 0, a * shadow);
      x.fillText(str, left, top + drop);
    }
    x.fillStyle = css(r, g, b, a);
    x.fillText(str, left, top);
  }

  // The page beside a letterboxed canvas (its parent's background): its own colour times `keep`
  // plus `over`, so that a dim or a sheet over the whole game covers it too. Set only on a change.
  let barsBase = null, barsShown = '';
  function bars(keep, r, g, b) {
    const stage = Module.canvas.parentElement;
    if (!stage) return;
    if (!barsBase) {
      const m = getComputedStyle(document.body).backgroundColor.match(/[\d.]+/g) || [0, 0, 0];
      barsBase = m.slice(0, 3).map((v) => Number(v) / 255);
    }
    const c = (base, v) => Math.round(Math.min(1, Math.max(0, base * keep + v)) * 255);
    const shown = c(barsBase[0], r) * 65536 + c(barsBase[1], g) * 256 + c(barsBase[2], b);
    if (shown === barsShown) return;
    barsShown = shown;
    stage.style.backgroundColor = `rgb(${shown >> 16},${(shown >> 8) & 255},${shown & 255})`;
  }

  // The header: the clear colour, the backdrop's stop count, top and bottom, the bars' keep and
  // over, then the stops (v r g b each); an opaque fill of the whole canvas, drawn at `k` pixels
  // per pixel of the list.
  function header(x, at, k) {
    const w = HEAPU32, f = HEAPF32;
    x.setTransform(k, 0, 0, k, 0, 0);
    x.globalAlpha = 1;
    x.fillStyle = css(f[at], f[at + 1], f[at + 2]);
    const stops = w[at + 4];
    if (stops > 0) {
      const top = f[at + 5], bottom = f[at + 6];
      const grad = x.createLinearGradient(0, top, 0, bottom);
      for (let i = 0; i < stops; ++i) {
        const s = at + kHeaderWords + i * 4;
        grad.addColorStop(Math.min(1, Math.max(0, f[s])), css(f[s + 1], f[s + 2], f[s + 3]));
      }
      x.fillStyle = grad;
    }
    x.fillRect(0, 0, Module.canvas.width, Module.canvas.height);
  }
  // Records [from, to) of the list whose first record is at word `at`, at `k` pixels per pixel.
  function records(x, at, from, to, k) {
    const w = HEAPU32, f = HEAPF32;
    x.setTransform(k, 0, 0, k, 0, 0);
    // Pictures are painted at most a quarter octave above their size on screen, so plain
    // bilinear filtering shows them as well as the costly kinds (which double a software raster).
    x.imageSmoothingEnabled = true;
    x.imageSmoothingQuality = 'low';
    at += from * kRecordWords;
    for (let n = from; n < to; ++n, at += kRecordWords) {
      const kind = w[at], id = w[at + 1] | 0;
      const rx = f[at + 2], ry = f[at + 3], rw = f[at + 4], rh = f[at + 5];
      const r = f[at + 6], g = f[at + 7], b = f[at + 8], a = f[at + 9];
      const flags = w[at + 13];
      if (a <= 0) continue;
      const clipped = flags & 4;
      if (clipped) {
        x.save();
        x.beginPath();
        x.rect(f[at + 14], f[at + 15], f[at + 16], f[at + 17]);
        x.clip();
      }
      x.globalAlpha = Math.min(1, a);
      if (kind === 0 && id >= 0 && pictures[id]) {  // a world quad
        const angle = f[at + 10], px = f[at + 11], py = f[at + 12];
        const t = tint(id, r, g, b);
        x.translate(rx + px, ry + py);
        if (angle) x.rotate(angle * Math.PI / 180);
        x.scale(flags & 1 ? -1 : 1, flags & 2 ? -1 : 1);
        const ox = flags & 1 ? px - rw : -px, oy = flags & 2 ? py - rh : -py;
        x.drawImage(t.src, t.sx, t.sy, t.w, t.h, ox, oy, rw, rh);
        x.setTransform(k, 0, 0, k, 0, 0);
      } else if (kind === 1) {  // an image: a picture or a flat fill
        const look = w[at + 22];
        if (id < 0 || look === 3 || !pictures[id]) {
          x.fillStyle = css(r, g, b);
          x.fillRect(rx, ry, rw, rh);
        } else {
          const t = tint(id, r, g, b);
          x.drawImage(t.src, t.sx, t.sy, t.w, t.h, rx, ry, rw, rh);
        }
      } else if (kind === 3 && pictures[id]) {  // a part of a picture (a panel's piece)
        const t = tint(id, r, g, b);
        x.drawImage(t.src, t.sx + f[at + 18], t.sy + f[at + 19], f[at + 20], f[at + 21], rx, ry, rw, rh);
      } else if (kind === 2) {  // a line of text
        x.globalAlpha = 1;
        line(x, UTF8ToString(w[at + 18], w[at + 19]), rx, ry, f[at + 20], r, g, b, a, f[at + 10], f[at + 11]);
      }
      if (clipped) {
        x.restore();
        fonts.delete(x);  // the font set inside went with it
      }
    }
    x.globalAlpha = 1;
  }

  // The background canvas under the game's (the page's #background; without it the game's
  // draws it all) holds the header and the first `back` records, drawn again when `redraw`, with
  // about one pixel per page pixel (half the device's each way at most): what it holds is soft.
  // The game's canvas then draws the rest over a clear canvas. An `unchanged` frame is the one
  // on the canvases.
  let drawnW = 0, drawnH = 0, backSize = '', backScale = 1;
  function draw(ptr, count, back, redraw, unchanged) {
    const d0 = performance.now();
    const x = context(), c = Module.canvas, bx = backContext();
    if (unchanged && drawnW === c.width && drawnH === c.height) return;
    ++frame;
    if (drawnW !== c.width || drawnH !== c.height) fonts = new WeakMap();  // a resized canvas forgot its font
    const at = ptr >> 2, first = at + kHeaderWords + HEAPU32[at + 4] * 4;
    bars(HEAPF32[at + 7], HEAPF32[at + 8], HEAPF32[at + 9], HEAPF32[at + 10]);
    if (!bx) {
      header(x, at, 1);
      records(x, first, 0, count, 1);
    } else {
      const size = c.width + 'x' + c.height;
      if (backSize !== size) {
        const dpr = window.devicePixelRatio || 1;
        const k = Math.min(1, Math.max(1 / dpr, 0.5));
        bx.canvas.width = Math.max(1, Math.round(c.width * k));
        bx.canvas.height = Math.max(1, Math.round(c.height * k));
        backScale = bx.canvas.width / c.width;
        backSize = size;
        redraw = true;
      }
      if (redraw) {
        header(bx, at, backScale);
        records(bx, first, 0, back, backScale);
      }
      x.setTransform(1, 0, 0, 1, 0, 0);
      x.clearRect(0, 0, c.width, c.height);
      records(x, first, back, count, 1);
    }
    drawnW = c.width;
    drawnH = c.height;
    timing.drawMs += performance.now() - d0;
  }

  return { uploadRows, draw, measure, timing };
})();

// ---- Audio: Web Audio, fed by the game's mixer through an AudioWorklet ------------------------
Module.hsAudio = (() => {
  const kLead = 0.08;  // seconds of sound kept queued ahead of the context's clock
  let ctx = null, node = null, ready = false, produced = 0, paused = false, rate = 0, listening = false;

  // Making a context costs tens of milliseconds on some devices (72 ms in a headless browser), a
  // long task in the middle of the start: it is made at the first touch or key, when the browser
  // lets sound start anyway. Until then the game mixes at the rate it asked for.
  function create() {
    const AC = window.AudioContext || window.webkitAudioContext;
    try {
      ctx = new AC({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (e) {
      ctx = new AC({ latencyHint: 'interactive' });
    }
    if (!ctx.audioWorklet) {
      err('Audio: this browser has no audio worklets; the game runs silently');
      ctx.close().catch(() => {});
      ctx = null;
      rate = 0;
      return;
    }
    const made = ctx;
    ctx.audioWorklet.addModule('audio-worklet.js').then(() => {
      if (ctx !== made) return;  // closed meanwhile
      node = new AudioWorkletNode(ctx, 'hopscale-output', { numberOfInputs: 0, outputChannelCount: [2] });
      node.connect(ctx.destination);
      ready = true;
    }).catch((e) => err('Audio: the worklet did not load: ' + e));
  }
  function resume() {
    if (!ctx && rate > 0) create();
    if (ctx && ctx.state !== 'running' && !paused) ctx.resume().catch(() => {});
  }
  function open(wanted) {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC || typeof AudioWorkletNode !== 'function') return 0;
    rate = wanted;
    // Browsers let sound start only from a touch or a key.
    if (!listening) {
      for (const type of ['pointerdown', 'keydown', 'touchend']) window.addEventListener(type, resume, { capture: true, passive: true });
      listening = true;
    }
    return rate;
  }
  function close() {
    if (ctx) ctx.close().catch(() => {});
    ctx = node = null;
    ready = false;
    rate = 0;
  }
  function wanted(most) {
    if (!ready || paused || ctx.state !== 'running') return 0;
    const rate = ctx.sampleRate, now = ctx.currentTime * rate;
    if (produced < now) produced = now;  // after a stall, start again at the clock
    const n = Math.min(most, Math.floor(now + kLead * rate - produced));
    if (n <= 0) return 0;
    produced += n;
    return n;
  }
  function send(ptr, frames) {
    const block = HEAPF32.slice(ptr >> 2, (ptr >> 2) + frames * 2);
    node.port.postMessage(block, [block.buffer]);
  }
  function pause(p) {
    paused = p;
    if (!ctx) return;
    if (p) {
      ctx.suspend().catch(() => {});
      if (node) node.port.postMessage('clear');
    } else {
      resume();
    }
  }
  return { open, close, wanted, send, pause, rate: () => (ctx ? ctx.sampleRate | 0 : rate), state: () => (ctx ? ctx.state : 'none') };
})();

// ---- Input: pointers and the game's keys ------------------------------------------------------
// Module.hsInput(canvas, pointer, key) passes the page's events on: pointer(id, phase, x, y) with
// phase 0 down, 1 move, 2 up, 3 cancel and canvas pixels from the top-left (every finger its own
// pointer, the mouse's left button one more); key(right, down, repeat) for Left or A, Right or D.
Module.hsInput = (canvas, pointer, key) => {
  function at(e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
  }
  function onPointer(phase) {
    return (e) => {
      if (e.pointerType === 'mouse' && phase === 0 && e.button !== 0) return;
      e.preventDefault();
      if (phase === 0 && canvas.setPointerCapture) try { canvas.setPointerCapture(e.pointerId); } catch (_) {}
      const p = at(e);
      pointer(e.pointerId, phase, p[0], p[1]);
    };
  }
  canvas.addEventListener('pointerdown', onPointer(0), { passive: false });
  canvas.addEventListener('pointermove', onPointer(1), { passive: false });
  canvas.addEventListener('pointerup', onPointer(2), { passive: false });
  canvas.addEventListener('pointercancel', onPointer(3), { passive: false });
  const keys = { ArrowLeft: 0, KeyA: 0, ArrowRight: 1, KeyD: 1 };
  function onKey(down) {
    return (e) => {
      if (!(e.code in keys)) return;
      e.preventDefault();
      key(keys[e.code], down ? 1 : 0, e.repeat ? 1 : 0);
    };
  }
  window.addEventListener('keydown', onKey(true));
  window.addEventListener('keyup', onKey(false));
};
