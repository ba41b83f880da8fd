// The daily climb in the page served by the online board (hopscale-server on 127.0.0.1, its own
// SQLite database), on an emulated phone in headless Chromium: the button on the start screen
// with the day's tries, a run on the day's staircase posted to the daily board with the score the
// server verified, its restart back to the player's game, and the next try with that run beside
// as the ghost.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, phone, root, serveBoard } from './harness.mjs';

const simBin = process.env.HS_SIM || join(root, 'build/headless/app/hopscale-sim');
const shots = join(root, 'build/web/screenshots');
let board, browser;

before(async () => {
  mkdirSync(shots, { recursive: true });
  board = await serveBoard('hopscale-daily-');
  browser = await launch();
});
after(async () => {
  await browser?.close();
  board?.stop();
});

const state = (page, full = false) => page.evaluate((f) => window.hopscale.state(f), full);
const api = async (path) => (await fetch(board.url + path.replace(/^\//, ''))).json();
async function tapAt(page, [x, y]) {
  await page.touchscreen.tap(x / 3, y / 3);  // canvas pixels to CSS pixels at dpr 3
}

// The platforms a fresh game of `seed` lays (the native simulator's slots), as "x,y".
function platformsOf(seed) {
  const lines = execFileSync(simBin, ['--seed', String(seed), '--seconds', '0.05', '--trace', '-'], { encoding: 'utf8' });
  return lines.split('\n').filter(Boolean).map((l) => JSON.parse(l))
    .filter((j) => j.kind === 'slot' && j.platform).map((j) => `${j.x},${j.y}`);
}

test('the daily climb: the day\'s staircase on its board, then the next try with the day\'s best as the ghost', async () => {
  const context = await phone(browser, 3);
  const page = await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  await page.goto(board.url + '?seed=5');
  await page.waitForFunction(() => {
    const s = window.hopscale && window.hopscale.state();
    return s && s.online && s.online.daily && s.online.daily.offered && s.buttons.ButtonDailyStart;
  }, null, { timeout: 60000, polling: 100 });
  // The opening wipe gone: 150 steps of the session (a loaded machine's page draws fewer frames).
  await page.waitForFunction(() => window.hopscale.state().frames > 150, null, { timeout: 60000 });
  let st = await state(page, true);
  const day = await api('/v1/daily');
  assert.equal(st.online.daily.seed, day.seed);
  assert.equal(st.online.daily.attempts_left, day.attempts);
  assert.ok(st.drawn_items.some((i) => i[0] === 'text' && i[1] === `${day.attempts} TRIES TODAY`), 'the tries on the start screen');
  await page.screenshot({ path: join(shots, 'daily_start.png') });

  // The press takes the day's ticket; the daily run's session starts on the day's staircase.
  await tapAt(page, st.button_centres.ButtonDailyStart);
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.online && s.online.daily.playing && s.online.recording && s.online.daily.attempts_left >= 0;
  }, null, { timeout: 60000, polling: 100 });
  st = await state(page);
  assert.equal(st.online.daily.attempts_left, day.attempts - 1);
  assert.equal(st.points, 0, 'the press was the button\'s, no hop');
  const want = new Set(platformsOf(day.seed));
  const laid = st.platforms.map(([x, y]) => `${x},${y}`);
  assert.ok(laid.length >= 20);
  assert.deepEqual(laid.filter((p) => !want.has(p)), [], 'every platform is one the day\'s seed lays');

  // One hop starts the run (once the daily session's opening wipe is gone), the spikes end it.
  await page.waitForFunction(() => window.hopscale.state().frames > 150, null, { timeout: 60000 });
  await page.touchscreen.tap(390 * 0.25, 844 * 0.5);
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.isGameOver && s.buttons.ButtonRestartGameOver && s.buttons.ButtonRestartGameOver.alpha >= 1;
  }, null, { timeout: 120000, polling: 200 });
  const over = await state(page, true);
  assert.ok(over.drawn_items.some((i) => i[0] === 'text' && i[1] === `${day.attempts - 1} TRIES LEFT TODAY`),
    'the game-over screen offers the next try');
  await page.screenshot({ path: join(shots, 'daily_gameover.png') });

  // The restart: back to the player's game; the run is posted and counted on the daily board.
  await tapAt(page, over.button_centres.ButtonRestartGameOver);
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.online && !s.online.daily.playing && s.online.last_run && s.online.last_run.verdict !== 'waiting';
  }, null, { timeout: 60000, polling: 100 });
  st = await state(page);
  assert.equal(st.online.last_run.verdict, 'accepted', `${JSON.stringify(st.online.last_run)}; ${logs.join(' | ')}`);
  assert.equal(st.online.last_run.score, over.points);
  const rows = (await api('/v1/boards/daily')).rows;
  assert.equal(rows.length, 1);
  assert.equal(rows[0].player_id, st.online.player_id);
  assert.equal(rows[0].score, over.points, 'the score the server verified');
  assert.equal((await api('/v1/boards/best?period=all')).entries, 0, 'not on the best board');

  // The next try: the day's best (that run) comes back as the ghost.
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.online.daily.best_replay && s.buttons.ButtonDailyStart && s.frames > 150;
  }, null, { timeout: 60000, polling: 100 });
  st = await state(page);
  await tapAt(page, st.button_centres.ButtonDailyStart);
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.online && s.online.daily.playing && s.ghost;
  }, null, { timeout: 60000, polling: 100 });
  await page.waitForFunction(() => window.hopscale.state().frames > 150, null, { timeout: 60000 });
  st = await state(page, true);
  const bodies = st.drawn_items.filter((i) => i[1] === 'body');
  assert.equal(bodies.length, 2, 'the player and the ghost');
  assert.ok(Math.min(bodies[0][9], bodies[1][9]) < 0.6, 'one of them see-through');
  assert.ok(st.button_centres.GhostSwitch, 'the ghost\'s switch');
  await page.screenshot({ path: join(shots, 'daily_ghost.png') });
  assert.ok(!logs.some((l) => /[0-9a-f]{64}/.test(l)), 'no token in the console');
  await context.close();
});
