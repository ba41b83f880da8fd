// The web game in headless Chromium on an emulated phone (390 x 844 at device pixel ratio 3, touch):
// it starts, hops on taps of both halves, dies to the spikes, restarts, keeps its best score in
// localStorage, opens offline from its service worker, and its frames show what the game says
// they show. Screenshots go to build/web/screenshots.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve, launch, phone, root } from './harness.mjs';
import { readPng } from './png.mjs';

const shots = join(root, 'build/web/screenshots');
let server, browser;
before(async () => {
  mkdirSync(shots, { recursive: true });
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const state = (page, full = false) => page.evaluate((f) => window.hopscale.state(f), full);
const frames = (page) => page.evaluate(() => (window.hopscale && window.hopscale.stats ? window.hopscale.stats.frames : 0));
async function waitFrames(page, n) {
  const start = await frames(page);
  await page.waitForFunction((target) => window.hopscale.stats.frames >= target, start + n, { timeout: 20000 });
}
async function open(page, query = '?seed=5') {
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 0, null, { timeout: 20000 });
  return logs;
}

// ---- Screenshot checks, as the desktop screenshot test makes them -----------------------------
const rgbOf = (c) => c.slice(0, 3).map((v) => Math.round(v * 255));
const distance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));
class Frame {
  constructor(file, png, st) {
    Object.assign(this, png, { file, st });
  }
  at(x, y) {
    const i = (y * this.width + x) * 3;
    return [this.rgb[i], this.rgb[i + 1], this.rgb[i + 2]];
  }
  share([x, y, w, h], pick) {
    let n = 0, hit = 0;
    for (let py = Math.max(0, Math.round(y)); py < Math.min(this.height, Math.round(y + h)); ++py)
      for (let px = Math.max(0, Math.round(x)); px < Math.min(this.width, Math.round(x + w)); ++px, ++n) if (pick(this.at(px, py))) ++hit;
    return n ? hit / n : 0;
  }
  // The most common colour of the rows [y0, y1).
  mode(y0, y1) {
    const counts = new Map();
    for (let y = y0; y < y1; y += 2) for (let x = 0; x < this.width; x += 2) {
      const k = this.at(x, y).join(',');
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    return [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
  }
  items(kind, what) {
    return this.st.drawn_items.filter((i) => i[0] === kind && (what === undefined || i[1] === what));
  }
}
async function shoot(page, name) {
  const file = join(shots, `${name}.png`);
  const st = await state(page, true);
  const buffer = await page.screenshot({ path: file });
  return new Frame(file, readPng(buffer), st);
}
const warm = ([r, g, b]) => r >= 0xd8 && g >= 0x90 && g <= 0xe6 && b <= 0x90;
function expectCharacter(f) {
  const body = f.items('quad', 'body');
  assert.equal(body.length, 1, `${f.file}: one character body is drawn`);
  const rect = body[0].slice(2, 6);
  assert.ok(rect[2] > 4 * 3, `${f.file}: the body is big enough to see`);
  assert.ok(f.share(rect, warm) > 0.35, `${f.file}: the character's body is not drawn at ${rect}`);
  const aside = [rect[0], rect[1] - rect[3] * 2.5, rect[2], rect[3]];
  assert.ok(f.share(aside, warm) < 0.2, `${f.file}: body colours away from the body`);
}
function expectTexts(f, names) {
  for (const name of names) {
    const text = f.st.texts[name];
    assert.ok(text !== undefined, `${f.file}: no active text ${name}`);
    const item = f.items('text', text)[0];
    assert.ok(item, `${f.file}: text ${name} ("${text}") is not in the frame`);
    const colour = rgbOf(item.slice(6, 9));
    const ink = f.share(item.slice(2, 6), (c) => distance(c, colour) <= 40);
    assert.ok(ink > 0.02, `${f.file}: text ${name} ("${text}") is not drawn in ${colour} (ink ${ink})`);
  }
}
function expectBackground(f, expected) {
  const mode = f.mode(Math.floor(f.height / 20), Math.floor(f.height / 4));
  assert.ok(distance(mode, expected) <= 3, `${f.file}: background ${mode}, expected ${expected}`);
}

// A hop that lands: short when the next slot has a platform, long otherwise.
function landingSide(st) {
  const [x, y] = st.player;
  const has = (dx, dy) => st.platforms.some(([px, py]) => Math.abs(px - (x + dx)) < 0.5 && Math.abs(py - (y - 1 + dy)) < 1.2);
  return has(3, 2) ? 'left' : 'right';
}
async function tap(page, side) {
  await page.touchscreen.tap(side === 'left' ? 390 * 0.25 : 390 * 0.75, 844 * 0.5);
}

test('a run on a phone: start, hops on both halves, game over, restart, best score kept, offline', async () => {
  const context = await phone(browser, 3);
  const page = await context.newPage();
  await open(page);
  const canvas = await page.evaluate(() => [document.getElementById('game').width, document.getElementById('game').height]);
  assert.deepEqual(canvas, [1170, 2532], 'the canvas has a device pixel for each screen pixel');
  await waitFrames(page, 150);  // the opening wipe is over

  const start = await shoot(page, 'start');
  assert.equal(start.st.isGameOver, false);
  expectBackground(start, [0x2e, 0x40, 0x57]);  // first launch: the palette's first colour
  expectCharacter(start);
  expectTexts(start, ['ScoreText', 'BestScoreText', 'LastScoreText', 'LifeText', 'DiamondText', 'TutoLeftTitle']);

  // Hops that land, until both halves have been tapped.
  const sides = new Set();
  let points = 0;
  for (let hop = 0; hop < 12 && (sides.size < 2 || hop < 4); ++hop) {
    const st = await state(page);
    const side = landingSide(st);
    sides.add(side);
    await tap(page, side);
    // The hop takes 0.12 s and the spikes are close behind: on as soon as it has landed.
    await page.waitForFunction((before) => {
      const s = window.hopscale.state();
      return s.points > before || s.isGameOver;
    }, st.points, { timeout: 10000, polling: 'raf' });
    points = (await state(page)).points;
  }
  assert.deepEqual([...sides].sort(), ['left', 'right'], 'both halves were tapped');
  const run = await shoot(page, 'run');
  assert.ok(run.st.points > 0 && run.st.points === points, `the score rose (${run.st.points})`);
  assert.equal(run.st.isGameOver, false);
  expectBackground(run, rgbOf(run.st.background));
  expectCharacter(run);
  expectTexts(run, ['ScoreText', 'BestScoreText', 'LifeText', 'DiamondText']);

  // No more taps: the spikes end the run and the game-over screen fades in.
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.isGameOver && s.buttons.ButtonRestartGameOver && s.buttons.ButtonRestartGameOver.alpha >= 1;
  }, null, { timeout: 30000, polling: 200 });
  await waitFrames(page, 30);
  const over = await shoot(page, 'gameover');
  expectTexts(over, ['GameOverTitle', 'RestartCaption']);
  // The world behind the screen is dimmed.
  const behind = over.mode(Math.floor(over.height / 20), Math.floor(over.height / 8));
  const bg = rgbOf(over.st.background);
  assert.ok(behind.reduce((a, b) => a + b) < bg.reduce((a, b) => a + b) - 30, `the world behind is dimmed (${behind} over ${bg})`);

  // Restart: a fresh run, the best score shown.
  const [rx, ry] = over.st.button_centres.ButtonRestartGameOver;
  await page.touchscreen.tap(rx / 3, ry / 3);
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return !s.isGameOver && s.points === 0 && !s.buttons.ButtonRestartGameOver;
  }, null, { timeout: 15000, polling: 100 });
  const best = (await state(page)).best;
  assert.equal(best, over.st.points, 'the run made the best score');

  // Reload: the best score comes back from localStorage.
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.reload();
  await page.waitForFunction(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 0, null, { timeout: 20000 });
  assert.equal((await state(page)).best, best, 'the best score was kept');
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the service worker controls the page');

  // Offline: the service worker serves the whole game.
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 5, null, { timeout: 20000 });
  const offline = await state(page);
  assert.equal(offline.best, best, 'offline, with the saved progress');
  assert.ok(offline.drawn > 5);
  await context.close();
});

test('sharp at device pixel ratios 1, 2 and 3, letterboxed on a wide screen', async () => {
  for (const dpr of [1, 2, 3]) {
    const context = await phone(browser, dpr);
    const page = await context.newPage();
    await open(page);
    await waitFrames(page, 90);
    const st = await state(page);
    assert.deepEqual(st.screen, [390 * dpr, 844 * dpr], `the game draws ${390 * dpr} x ${844 * dpr} pixels at ratio ${dpr}`);
    const f = await shoot(page, `start-dpr${dpr}`);
    assert.equal(f.width, 390 * dpr);
    expectTexts(f, ['ScoreText', 'BestScoreText']);
    await context.close();
  }
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await open(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return [Math.round(r.left), Math.round(r.width), Math.round(r.height)];
  });
  assert.deepEqual(box, [Math.round((1280 - 405) / 2), 405, 720], 'a centred portrait box');
  await context.close();
  // The column starts past 3:4, as on the desktop.
  for (const [w, h, width] of [[750, 1000, 750], [800, 1000, 563]]) {
    const narrow = await browser.newContext({ viewport: { width: w, height: h } });
    const p = await narrow.newPage();
    await open(p);
    const b = await p.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return [Math.round(r.left), Math.round(r.width), Math.round(r.height)];
    });
    assert.deepEqual(b, [Math.round((w - width) / 2), width, h], `the play area of ${w} x ${h}`);
    await narrow.close();
  }
});

test('a screen that stands still is not drawn again; the background under the game follows a new size', async () => {
  const context = await phone(browser, 3);
  const page = await context.newPage();
  await open(page);
  await waitFrames(page, 150);
  const [px, py] = (await state(page)).button_centres.ButtonPause;
  await page.touchscreen.tap(px / 3, py / 3);
  await page.waitForFunction(() => 'PauseTitle' in window.hopscale.state().texts, null, { timeout: 10000 });
  await waitFrames(page, 30);  // the dim has faded in
  const before = await state(page);
  await waitFrames(page, 30);
  const after = await state(page);
  assert.ok(after.unchanged - before.unchanged >= 25, `a still pause screen drawn again ${30 - (after.unchanged - before.unchanged)} times in 30 frames`);
  const still = await shoot(page, 'paused');
  expectTexts(still, ['PauseTitle']);
  const boxes = () => page.evaluate(() => ['background', 'game'].map((id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map(Math.round);
  }));
  const [back, game] = await boxes();
  assert.deepEqual(back, game, 'the background canvas lies right under the game\'s');

  // A new size clears both canvases: the frame after it draws the background again.
  await page.setViewportSize({ width: 412, height: 915 });
  await waitFrames(page, 10);
  const resized = await shoot(page, 'paused-resized');
  expectTexts(resized, ['PauseTitle']);
  const [back2, game2] = await boxes();
  assert.deepEqual(back2, game2, 'the background canvas follows the new size');
  const sky = (f) => f.mode(Math.floor(f.height / 20), Math.floor(f.height / 4));
  assert.ok(distance(sky(resized), sky(still)) <= 3, `the dimmed sky after the new size (${sky(resized)}, before ${sky(still)})`);
  await context.close();
});

test('a label too long for its box is drawn smaller inside it, as on the desktop', async () => {
  const context = await phone(browser, 1);
  const page = await context.newPage();
  await page.goto(server.url + 'manifest.webmanifest');
  await page.evaluate(() => localStorage.setItem('hopscale.store', '{"version": 1, "ints": {"DIAMOND": 2147483647}}'));
  await open(page);
  await waitFrames(page, 60);
  const f = await shoot(page, 'shrink-to-fit');
  const text = f.st.texts.DiamondText;
  assert.equal(text, 'X 2147483647');
  const [x, y, w, h] = f.items('text', text)[0].slice(2, 6);
  const white = (c) => distance(c, [255, 255, 255]) <= 40;
  assert.ok(f.share([x, y, w, h], white) > 0.02, 'the label is drawn in its box');
  assert.ok(f.share([x + w * 0.75, y, w * 0.25, h], white) > 0.01, 'its last digits too');
  const right = Math.ceil(x + w) + 2;
  assert.ok(right < f.width, 'room right of the box');
  assert.ok(f.share([right, y, f.width - right, h], white) < 0.005, 'nothing of it right of its box');
  await context.close();
});

test('a key pressed while the other is held is a hop of its own, as on the desktop', async () => {
  const context = await phone(browser, 1);
  const page = await context.newPage();
  await open(page);
  await waitFrames(page, 150);
  const keyOf = { left: 'ArrowLeft', right: 'ArrowRight' };
  const landed = (before) => page.waitForFunction((b) => {
    const s = window.hopscale.state();
    return s.points > b || s.isGameOver;
  }, before, { timeout: 10000, polling: 'raf' });
  let held = null, tried = false;
  for (let hop = 0; hop < 12 && !tried; ++hop) {
    const st = await state(page);
    assert.equal(st.isGameOver, false);
    const side = landingSide(st);
    if (held && side !== held) {
      // The other key, the first still down.
      await page.keyboard.down(keyOf[side]);
      await landed(st.points);
      const after = await state(page);
      assert.ok(after.points > st.points && !after.isGameOver, `the press of ${keyOf[side]} with ${keyOf[held]} held hopped`);
      await page.keyboard.up(keyOf[side]);
      tried = true;
      break;
    }
    if (held) await page.keyboard.up(keyOf[held]);
    await page.keyboard.down(keyOf[side]);
    held = side;
    await landed(st.points);
  }
  assert.ok(tried, 'the path asked for both sides');
  await context.close();
});

test('a hidden page pauses without a clock jump and flushes the store', async () => {
  const context = await phone(browser, 1);
  const page = await context.newPage();
  await open(page);
  await waitFrames(page, 30);
  const hide = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await hide(true);
  const before = await state(page);
  assert.ok(await page.evaluate(() => localStorage.getItem('hopscale.store') !== null), 'hiding the page flushed the store');
  await page.waitForTimeout(1500);
  const hidden = await state(page);
  assert.equal(hidden.frames, before.frames, 'no frames while hidden');
  await hide(false);
  await waitFrames(page, 3);
  const after = await state(page);
  assert.ok(after.realtime - before.realtime < 0.5, `the clock went on from where it was (${before.realtime} -> ${after.realtime})`);
  await context.close();
});

test('progress that cannot be read is reported, kept aside and replaced by the defaults', async () => {
  const context = await phone(browser, 1);
  const page = await context.newPage();
  await page.goto(server.url + 'manifest.webmanifest');
  await page.evaluate(() => localStorage.setItem('hopscale.store', '{"ints": {"SCORE_BEST": "lots"'));
  const logs = await open(page);
  const st = await state(page);
  assert.equal(st.best, 0);
  assert.ok(logs.some((l) => /cannot be read/.test(l) && /hopscale\.store\.unreadable\.1/.test(l)), logs.join('\n'));
  assert.equal(await page.evaluate(() => localStorage.getItem('hopscale.store.unreadable.1')), '{"ints": {"SCORE_BEST": "lots"');
  // Nothing is written before a flush: the bad value stays until the game saves.
  assert.equal(await page.evaluate(() => localStorage.getItem('hopscale.store')), '{"ints": {"SCORE_BEST": "lots"');
  await context.close();
});
