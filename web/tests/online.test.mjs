// The web game on the online board: hopscale-server (its own SQLite database, on 127.0.0.1)
// serves the page and the API on one origin; headless Chromium on an emulated phone plays a run,
// posts it at the restart, sees it on the board with the score the server verified, opens the
// world's board in the game, changes the player's name through the field over the canvas and
// watches its own run from its row.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, phone, root, serveBoard } from './harness.mjs';

const shots = join(root, 'build/web/screenshots');
let board, browser;

before(async () => {
  mkdirSync(shots, { recursive: true });
  board = await serveBoard('hopscale-board-');
  browser = await launch();
});
after(async () => {
  await browser?.close();
  board?.stop();
});

const state = (page) => page.evaluate(() => window.hopscale.state(false));
const api = async (path) => (await fetch(board.url + path.replace(/^\//, ''))).json();

function landingSide(st) {
  const [x, y] = st.player;
  const has = (dx, dy) => st.platforms.some(([px, py]) => Math.abs(px - (x + dx)) < 0.5 && Math.abs(py - (y - 1 + dy)) < 1.2);
  return has(3, 2) ? 'left' : 'right';
}
async function tapAt(page, [x, y]) {
  await page.touchscreen.tap(x / 3, y / 3);  // canvas pixels to CSS pixels at dpr 3
}
async function gameOverScreen(page) {
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.isGameOver && s.buttons && s.buttons.ButtonRestartGameOver && s.buttons.ButtonRestartGameOver.alpha >= 1;
  }, null, { timeout: 60000, polling: 200 });
  return state(page);
}

test('a run posted from the phone is on the board with its verified score, and the name can be changed', async () => {
  const context = await phone(browser, 3);
  const page = await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  await page.goto(board.url + '?seed=5');
  await page.waitForFunction(() => {
    const s = window.hopscale && window.hopscale.state();
    return s && s.online && s.online.online && s.online.recording;
  }, null, { timeout: 20000, polling: 100 });
  await page.waitForFunction(() => window.hopscale.stats.frames > 150, null, { timeout: 60000 });  // the opening wipe

  // A few hops that land, then the spikes end the run.
  for (let hop = 0; hop < 6; ++hop) {
    const st = await state(page);
    if (st.isGameOver) break;
    await page.touchscreen.tap(landingSide(st) === 'left' ? 390 * 0.25 : 390 * 0.75, 844 * 0.5);
    await page.waitForFunction((before) => {
      const s = window.hopscale.state();
      return s.points > before || s.isGameOver;
    }, st.points, { timeout: 10000, polling: 'raf' });
  }
  const over = await gameOverScreen(page);
  assert.ok(over.points > 0, 'the run scored');
  // The run is over at the restart: posted, played again by the server, counted.
  await tapAt(page, over.button_centres.ButtonRestartGameOver);
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.online && s.online.last_run && s.online.last_run.verdict !== 'waiting';
  }, null, { timeout: 30000, polling: 100 });
  const after = (await state(page)).online;
  assert.equal(after.last_run.verdict, 'accepted', `the run was counted (${JSON.stringify(after.last_run)}; ${logs.join(' | ')})`);
  assert.equal(after.last_run.score, over.points);
  assert.equal(after.outbox, 0);
  const rows = (await api(`/v1/boards/best?period=all&limit=100`)).rows;
  const mine = rows.find((r) => r.player_id === after.player_id);
  assert.ok(mine, 'the player is on the board');
  assert.equal(mine.score, over.points, 'with the score the server verified');
  assert.equal(mine.name, after.name);

  // The next run: one hop starts it, the spikes end it; its game-over screen opens the world's
  // board.
  await page.waitForFunction(() => !window.hopscale.state().isGameOver, null, { timeout: 15000 });
  const frame0 = await page.evaluate(() => window.hopscale.stats.frames);
  await page.waitForFunction((f) => window.hopscale.stats.frames > f + 150, frame0, { timeout: 60000 });
  await page.touchscreen.tap(landingSide(await state(page)) === 'left' ? 390 * 0.25 : 390 * 0.75, 844 * 0.5);
  const second = await gameOverScreen(page);
  await tapAt(page, second.button_centres.ButtonLeaderboard);
  await page.waitForFunction(() => {
    const s = window.hopscale.state();
    return s.online.world_board && s.online.board_rows && s.online.board_rows.some((r) => r[3]);
  }, null, { timeout: 15000, polling: 100 });
  let st = (await state(page)).online;
  assert.ok(st.board_rows.some((r) => r[3] && r[2] === over.points && r[1] === after.name), 'the player\'s own row');
  assert.match(st.board_note, /#1 OF 1/);
  await page.waitForTimeout(400);  // faded in
  await page.screenshot({ path: join(shots, 'online_board.png') });

  // Today, this week, all time.
  const today = st.board_buttons.find((b) => b.label === 'TODAY');
  await tapAt(page, [today.x, today.y]);
  await page.waitForFunction(() => window.hopscale.state().online.board_rows.length > 0, null, { timeout: 10000 });

  // The name: the field over the canvas, the phone's keyboard, Enter.
  const change = st.board_buttons.find((b) => b.label === 'CHANGE NAME');
  await tapAt(page, [change.x, change.y]);
  await page.waitForSelector('#hs-name', { timeout: 5000 });
  await page.screenshot({ path: join(shots, 'online_name_field.png') });
  await page.fill('#hs-name', 'Phone Hopper');
  await page.press('#hs-name', 'Enter');
  await page.waitForFunction(() => window.hopscale.state().online.name === 'Phone Hopper', null, { timeout: 10000 });
  const found = await api('/v1/players?name=Phone');
  assert.ok(found.players.some((p) => p.player_id === after.player_id && p.name === 'Phone Hopper'), 'the server has the new name');
  await page.waitForFunction(() => window.hopscale.state().online.board_rows.some((r) => r[3] && r[1] === 'Phone Hopper'), null, { timeout: 10000 });

  // A name the server refuses says so and keeps the old one.
  st = (await state(page)).online;
  await tapAt(page, [change.x, change.y]);
  await page.waitForSelector('#hs-name', { timeout: 5000 });
  await page.fill('#hs-name', '<script>');
  await page.press('#hs-name', 'Enter');
  await page.waitForFunction(() => window.hopscale.state().online.rename_error !== '', null, { timeout: 10000 });
  assert.equal((await state(page)).online.name, 'Phone Hopper');
  assert.ok(!logs.some((l) => /[0-9a-f]{64}/.test(l)), 'no token in the console');

  // The player's row holds the run the server verified: pressed, it is watched in the game, at
  // 4x, to the score the row shows; Back gives the game back.
  st = (await state(page)).online;
  const row = st.board_rows.find((r) => r[3] && r[4]);
  assert.ok(row, `the player's row names its run (${JSON.stringify(st.board_rows)})`);
  await tapAt(page, [row[5], row[6]]);
  await page.waitForFunction(() => window.hopscale.state().watching === 1, null, { timeout: 15000, polling: 100 });
  const watching = await page.evaluate(() => window.hopscale.state());
  await tapAt(page, watching.button_centres.WatchSpeed4);
  await page.waitForFunction(() => window.hopscale.state().watching === 4, null, { timeout: 10000, polling: 100 });
  await page.screenshot({ path: join(shots, 'online_watching.png') });
  await page.waitForFunction(() => window.hopscale.state().watch_over, null, { timeout: 60000, polling: 100 });
  const end = await page.evaluate(() => window.hopscale.state());
  assert.equal(end.watch_points, row[2], 'the watched run ends on the row\'s score');
  await tapAt(page, end.button_centres.WatchBack);
  await page.waitForFunction(() => window.hopscale.state().watching === null, null, { timeout: 10000, polling: 100 });
  await context.close();
});
