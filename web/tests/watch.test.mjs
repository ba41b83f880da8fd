// Watching a recorded run and racing the day's best as a ghost, in the web game on an emulated
// phone: the run handed to the page plays at the speed pressed on screen, Back gives the player's
// game back with its progress as it was, a bad run is refused; the ghost's path is made over a few
// frames and drawn as a see-through character beside the player's. Screenshots go to
// build/web/screenshots.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve, launch, phone, root } from './harness.mjs';

const sim = process.env.HS_SIM || join(root, 'build/headless/app/hopscale-sim');
const shots = join(root, 'build/web/screenshots');
let server, browser, dir;
before(async () => {
  mkdirSync(shots, { recursive: true });
  dir = mkdtempSync(join(tmpdir(), 'hs-watch-'));
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
  rmSync(dir, { recursive: true, force: true });
});

// A bot's play recorded by the native simulator, as the board would send it.
function recorded(name, args) {
  const file = join(dir, name);
  execFileSync(sim, [...args, '--record', file]);
  return readFileSync(file, 'utf8');
}

const dpr = 2;
const state = (page) => page.evaluate(() => window.hopscale.state(true));
const frames = (page) => page.evaluate(() => window.hopscale.stats.frames);
async function waitFrames(page, n) {
  const start = await frames(page);
  await page.waitForFunction((target) => window.hopscale.stats.frames >= target, start + n, { timeout: 20000 });
}
async function open(page) {
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  await page.goto(server.url + '?seed=5');
  await page.waitForFunction(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 0, null, { timeout: 20000 });
  return logs;
}
// Presses a control by its centre (canvas pixels from the top-left).
async function press(page, st, name) {
  const c = st.button_centres[name];
  assert.ok(c, `${name} is not on screen`);
  await page.touchscreen.tap(c[0] / dpr, c[1] / dpr);
}
const diamonds = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('hopscale.store') || '{"ints":{}}').ints.DIAMOND);

test('a run handed to the page is watched at 1x, 2x and 4x, and Back gives the game back as it was', async () => {
  // Recorded on a taller phone than the one it is watched on.
  const run = recorded('watch.jsonl', ['--bot', '--seed', '9', '--seconds', '20', '--screen', '1080x2400']);
  const context = await phone(browser, dpr);
  const page = await context.newPage();
  const logs = await open(page);
  await waitFrames(page, 30);
  await page.evaluate(() => window.hopscale.state(false));
  await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  const before = await diamonds(page);

  assert.equal(await page.evaluate((t) => window.hopscale.watch(t), 'not a replay\n'), false);
  assert.ok(logs.some((l) => /refused/.test(l)), logs.join('\n'));
  assert.equal(await page.evaluate((t) => window.hopscale.watch(t), run), true);
  await waitFrames(page, 90);
  let st = await state(page);
  assert.equal(st.watching, 1);
  assert.ok(st.drawn_items.some((i) => i[0] === 'text' && i[1] === 'BACK'), 'the controls are drawn');
  await page.screenshot({ path: join(shots, 'watching.png') });

  await press(page, st, 'WatchSpeed4');
  await waitFrames(page, 5);
  st = await state(page);
  assert.equal(st.watching, 4);
  // The run's frames and the page's read together (a page frame may pass between two reads).
  const both = () => page.evaluate(() => [window.hopscale.state().frames, window.hopscale.stats.frames]);
  const [at, pageFrames] = await both();
  await waitFrames(page, 30);
  const [runLater, pageLater] = await both();
  const later = await state(page);
  const perFrame = (runLater - at) / (pageLater - pageFrames);
  assert.ok(perFrame > 3.5 && perFrame <= 4, `four of the run's frames a page frame (${perFrame})`);
  await page.screenshot({ path: join(shots, 'watching-4x.png') });

  await press(page, later, 'WatchBack');
  await waitFrames(page, 10);
  st = await state(page);
  assert.equal(st.watching, null, 'Back ends the watching');
  assert.ok(st.frames < 30, 'the player\'s game starts again');
  assert.equal(await diamonds(page), before, 'the watched run\'s diamonds did not reach the player\'s progress');
  await context.close();
});

test('the day\'s best as a ghost: its path made over frames, a see-through character beside the player', async () => {
  // A slow climber, so that it is still in view a few hops ahead.
  const run = recorded('ghost.jsonl', ['--bot', '--bot-rate', '1.2', '--seed', '5', '--seconds', '30']);
  const context = await phone(browser, dpr);
  const page = await context.newPage();
  await open(page);
  await waitFrames(page, 10);
  assert.equal(await page.evaluate((t) => window.hopscale.ghost(t), run), true);
  await page.waitForFunction(() => window.hopscale.state(false).ghost === true, null, { timeout: 20000 });
  // The ghost's first hops, while the player waits at the start.
  await page.waitForFunction(() => window.hopscale.state(false).realtime > 1.4, null, { timeout: 20000 });
  const st = await state(page);
  const bodies = st.drawn_items.filter((i) => i[0] === 'quad' && i[1] === 'body');
  assert.equal(bodies.length, 2, 'the player and the ghost');
  const [ghost, player] = bodies;
  assert.ok(ghost[9] > 0.2 && ghost[9] < 0.6, `the ghost is see-through (${ghost[9]})`);
  assert.equal(player[9], 1);
  assert.ok(st.button_centres.GhostSwitch, 'the switch is on screen');
  await page.screenshot({ path: join(shots, 'ghost.png') });
  await press(page, st, 'GhostSwitch');
  await waitFrames(page, 5);
  const off = await state(page);
  assert.equal(off.drawn_items.filter((i) => i[0] === 'quad' && i[1] === 'body').length, 1, 'switched off');
  await context.close();
});
