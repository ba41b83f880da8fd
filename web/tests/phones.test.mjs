// The page on five emulated phones (HS_BROWSER: chromium, the default, or firefox for Debian's
// Firefox ESR over WebDriver BiDi): the start, the pause screen, the game over and the mask shop,
// each kept as a PNG in build/web/screenshots/<engine>/<phone>/ and checked for overlapping
// texts, texts at the edges and texts too faint against what is behind them; and no error, nor
// info line, on the page's console. Firefox plays the first phone only (the engine differs, not the layout).
// In Chromium each upright phone also opens the world's board, its rows at their limits (the
// longest names the server allows, scores of 99,999, ranks past 1,000,000): the test answers the
// board's requests itself (a rank of a million cannot be played for), and checks it the same way.
// The phone held sideways is asked to turn upright instead (its own test below).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { serve, openBrowser, root } from './harness.mjs';
import { readPng } from './png.mjs';
import { screenProblems } from './screens.mjs';

const engine = process.env.HS_BROWSER || 'chromium';
const phones = [[390, 844, 3], [360, 800, 3], [412, 915, 2.625], [820, 1180, 2], [844, 390, 3]];
const played = engine === 'firefox' ? phones.slice(0, 1) : phones;
// A phone held sideways: the page asks for it upright, the game waits behind (checked apart).
const upright = played.filter(([w, h]) => w < h), sideways = played.filter(([w, h]) => w > h);

let server, browser;
before(async () => {
  server = await serve();
  browser = await openBrowser(engine);
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const state = (p, full = false) => p.evaluate((f) => window.hopscale.state(f), full);

for (const [w, h, dpr] of upright) {
  const name = `${w}x${h}@${dpr}`;
  test(`${engine}: every screen on a ${name} phone is clean`, async () => {
    const dir = join(root, 'build/web/screenshots', engine, name);
    mkdirSync(dir, { recursive: true });
    const p = await browser.phone(w, h, dpr);
    try {
      await p.goto(server.url + '?seed=5');
      await p.waitFor(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 150, undefined, 30000);
      const box = await p.evaluate(() => {
        const r = document.getElementById('game').getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
      });
      const failures = [];
      async function keep(screen) {
        const st = await state(p, true);
        const file = join(dir, `${screen}.png`);
        const png = readPng(await p.screenshot(file));
        const [cw, ch] = st.screen;
        const ox = Math.round(box[0] * png.width / w), oy = Math.round(box[1] * png.height / h);
        const at = (x, y) => {
          const i = ((y + oy) * png.width + x + ox) * 3;
          return [png.rgb[i], png.rgb[i + 1], png.rgb[i + 2]];
        };
        // The size each text is drawn at: its em, or smaller when it shrinks to fit its box
        // (engine/render/TextLayout.h, measured with the page's font).
        const texts = st.drawn_items.filter((i) => i[0] === 'text');
        const widths = await p.evaluate((list) => {
          const c = document.createElement('canvas').getContext('2d');
          return list.map(([s, px]) => {
            c.font = `bold ${px}px system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif`;
            return c.measureText(s).width;
          });
        }, texts.map((i) => [i[1], i[10]]));
        const measured = new Map(texts.map((t, k) => [t, widths[k]]));
        const drawnPixels = (t) => (t[11] && measured.get(t) > t[4] ? t[10] * (t[4] / measured.get(t)) * 0.97 : t[10]);
        for (const problem of screenProblems(st.drawn_items, cw, ch, at, { drawnPixels, dpr }))
          failures.push(`${name} ${screen}: ${problem}`);
        return st;
      }
      // A press on a button the game reports, in page pixels.
      async function press(button) {
        const st = await state(p);
        const c = st.button_centres[button];
        assert.ok(c, `${name}: no button ${button} (${Object.keys(st.button_centres)})`);
        const [cw, ch] = st.screen;
        await p.tap(box[0] + c[0] * box[2] / cw, box[1] + c[1] * box[3] / ch);
      }
      const frames = async (n) => {
        const start = (await state(p)).frames;
        await p.waitFor((t) => window.hopscale.state().frames >= t, start + n, 20000);
      };

      await keep('start');
      await press('ButtonPause');
      await p.waitFor(() => 'PauseTitle' in window.hopscale.state().texts, undefined, 10000);
      await frames(10);
      await keep('pause');
      await press('ButtonResume');
      await p.waitFor(() => !('PauseTitle' in window.hopscale.state().texts), undefined, 10000);
      // One hop, then the spikes catch a character that stands still.
      await p.tap(box[0] + box[2] * 0.25, box[1] + box[3] * 0.5);
      await p.waitFor(() => {
        const s = window.hopscale.state();
        return s.isGameOver && s.buttons.ButtonRestartGameOver && s.buttons.ButtonRestartGameOver.interactable;
      }, undefined, 30000);
      await frames(80);  // the round buttons have slid in
      await keep('gameover');
      await press('ButtonMask');
      await p.waitFor(() => 'MaskShopTitle' in window.hopscale.state().texts, undefined, 10000);
      await frames(80);
      await keep('shop');
      assert.deepEqual(failures, [], failures.join('\n'));
      assert.deepEqual(p.problems, [], p.problems.join('\n'));
      // Info lines only when the address asks for them (?verbose).
      assert.deepEqual(p.logs, [], 'info lines on a plain load');
    } finally {
      await p.close();
    }
  });
}

// The board's answers, at their limits: the player (16 of the widest letter) at rank 1,000,000,
// below the top rows of 99,999.
const longName = 'W'.repeat(16);
function boardAnswer(path) {
  if (path.includes('/rank/')) return { player_id: 7, name: longName, rank: 1000000, score: 3, entries: 1000002 };
  const around = path.includes('/around/');
  const names = ['MMMMMMMMMMMMMMMM', 'Hopper_99999-WWW', 'W W W W W W W WW', 'mmmmmmmmmmmmmmmm', '0000000000000000'];
  const rows = [];
  for (let i = 0; i < (around ? 5 : 10); ++i) {
    const rank = around ? 999998 + i : 1 + i, me = rank === 1000000;
    rows.push({ rank, player_id: me ? 7 : 100 + rank, name: me ? longName : names[i % 5], score: around ? 5 - i : 99999 - i,
      run_id: `run${rank}` });
  }
  return { board: 'best', entries: 1000002, rows, next: null };
}
async function answerBoard(page) {
  const json = (status, body) => ({ status, contentType: 'application/json', body: JSON.stringify(body) });
  await page.route(/\/(healthz|v1\/.*)$/, (route) => {
    const request = route.request(), path = new URL(request.url()).pathname + new URL(request.url()).search;
    const now = Date.now();
    if (path === '/healthz') return route.fulfill(json(200, { status: 'ok' }));
    if (path === '/v1/players' && request.method() === 'POST')
      return route.fulfill(json(201, { player_id: 7, name: longName, token: 'a'.repeat(64) }));
    if (path === '/v1/players/me') return route.fulfill(json(200, { player_id: 7, name: longName, store: {} }));
    if (path === '/v1/runs' && request.method() === 'POST') {
      const id = `t${now}${Math.floor(Math.random() * 1000)}`;
      return route.fulfill(json(201, { run_id: id, board: 'best', seed: 5, issued_at: now, expires_at: now + 35 * 60000,
        ticket: `signed-${id}`, replay: { seed: 5, dt: 1 / 60, clock: '2027-01-02T18:40:00', ads: 'init=fail', store: {} } }));
    }
    if (path.startsWith('/v1/boards/best')) return route.fulfill(json(200, boardAnswer(path)));
    if (path === '/v1/daily')
      return route.fulfill(json(200, { date: new Date(now).toISOString().slice(0, 10), seed: 90211, board: 'daily', best_run_id: null,
        attempts: 5, attempts_left: 5 }));
    return route.fulfill(json(404, { error: 'not_found', message: 'no such route' }));
  });
}

if (engine === 'chromium') {
  for (const [w, h, dpr] of upright) {
    const name = `${w}x${h}@${dpr}`;
    test(`${engine}: the world board on a ${name} phone reads with long names and large ranks`, async () => {
      const dir = join(root, 'build/web/screenshots', engine, name);
      mkdirSync(dir, { recursive: true });
      // The page's own worker would fetch the board's pages past the test's answers.
      const p = await browser.phone(w, h, dpr, { serviceWorkers: 'block' });
      try {
        await answerBoard(p.page);
        await p.goto(server.url + '?seed=5');
        await p.waitFor(() => {
          const s = window.hopscale && window.hopscale.state();
          return s && s.online && s.online.online && s.online.recording && window.hopscale.stats.frames > 150;
        }, undefined, 30000);
        const box = await p.evaluate(() => {
          const r = document.getElementById('game').getBoundingClientRect();
          return [r.left, r.top, r.width, r.height];
        });
        const toPage = (st, [x, y]) => [box[0] + x * box[2] / st.screen[0], box[1] + y * box[3] / st.screen[1]];
        // One hop, then the spikes catch a character that stands still; the game-over screen opens the board.
        await p.tap(box[0] + box[2] * 0.25, box[1] + box[3] * 0.5);
        await p.waitFor(() => {
          const s = window.hopscale.state();
          return s.isGameOver && s.buttons.ButtonLeaderboard && s.buttons.ButtonLeaderboard.interactable;
        }, undefined, 30000);
        const start = (await state(p)).frames;
        await p.waitFor((t) => window.hopscale.state().frames >= t, start + 80, 20000);
        const over = await state(p);
        await p.tap(...toPage(over, over.button_centres.ButtonLeaderboard));
        await p.waitFor(() => {
          const o = window.hopscale.state().online;
          return o.world_board && o.board_rows.length >= 10 && /#1000000 OF/.test(o.board_note);
        }, undefined, 15000);
        await p.page.waitForTimeout(500);  // faded in
        const st = await state(p, true);
        const png = readPng(await p.screenshot(join(dir, 'world_board.png')));
        const [cw, ch] = st.screen;
        const ox = Math.round(box[0] * png.width / w), oy = Math.round(box[1] * png.height / h);
        const at = (x, y) => {
          const i = ((y + oy) * png.width + x + ox) * 3;
          return [png.rgb[i], png.rgb[i + 1], png.rgb[i + 2]];
        };
        const texts = st.drawn_items.filter((i) => i[0] === 'text');
        assert.ok(texts.some((t) => t[1] === longName) && texts.some((t) => t[1] === '1000000') && texts.some((t) => t[1] === '99999'),
          'the rows at their limits are drawn');
        const failures = screenProblems(st.drawn_items, cw, ch, at).map((problem) => `${name} world board: ${problem}`);
        assert.deepEqual(failures, [], failures.join('\n'));
        assert.deepEqual(p.problems, [], p.problems.join('\n'));
      } finally {
        await p.close();
      }
    });
  }
}

// The request to turn the phone: shown when the phone is sideways, its text readable (12 CSS px at
// least, 4.5:1), and a run under way pauses while it shows and is still paused when the phone is
// upright again.
for (const [w, h, dpr] of sideways) {
  const name = `${w}x${h}@${dpr}`;
  test(`${engine}: a ${name} phone held sideways is asked to turn upright and the run waits`, async () => {
    const dir = join(root, 'build/web/screenshots', engine, name);
    mkdirSync(dir, { recursive: true });
    const p = await browser.phone(w, h, dpr);
    const turnShown = () => p.evaluate(() => {
      const t = document.getElementById('turn');
      const s = getComputedStyle(t), r = t.getBoundingClientRect();
      const text = t.querySelector('p');
      return { shown: s.display !== 'none', text: text.textContent, size: parseFloat(getComputedStyle(text).fontSize),
               color: getComputedStyle(text).color, background: s.backgroundColor,
               covers: r.left <= 0 && r.top <= 0 && r.right >= innerWidth && r.bottom >= innerHeight };
    });
    try {
      await p.goto(server.url + '?seed=5');
      await p.waitFor(() => window.hopscale && window.hopscale.stats, undefined, 30000);
      const turn = await turnShown();
      assert.ok(turn.shown && turn.covers, `${name}: no request to turn the phone over the whole page`);
      assert.match(turn.text, /upright/);
      assert.ok(turn.size >= 12, `${name}: the request's text is ${turn.size} px`);
      assert.ok(contrast(turn.color, turn.background) >= 4.5, `${name}: ${turn.color} on ${turn.background}`);
      await p.screenshot(join(dir, 'turn.png'));
      assert.equal(await p.evaluate(() => window.hopscale.stats.frames), 0, 'the game waits while the phone is sideways');
      await p.resize(h, w);
      assert.equal((await turnShown()).shown, false, 'upright: the request goes');
      await p.waitFor(() => window.hopscale.stats.frames > 150, undefined, 30000);
      const box = await p.evaluate(() => {
        const r = document.getElementById('game').getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
      });
      // A hop starts the run; the phone is turned at once.
      await p.tap(box[0] + box[2] * 0.25, box[1] + box[3] * 0.5);
      const tapped = await p.evaluate(() => window.hopscale.stats.frames);
      await p.waitFor((t) => window.hopscale.stats.frames >= t, tapped + 5, 10000);
      await p.resize(w, h);
      assert.equal((await turnShown()).shown, true);
      await p.resize(h, w);
      await p.waitFor(() => 'PauseTitle' in window.hopscale.state().texts, undefined, 10000);
      const st = await p.evaluate(() => window.hopscale.state());
      assert.equal(st.isGameOver, false, 'the run waited while the phone was sideways');
      await p.screenshot(join(dir, 'turned_back.png'));
      assert.deepEqual(p.problems, [], p.problems.join('\n'));
    } finally {
      await p.close();
    }
  });
}

// A phone with a notch and a home bar: nothing pressable or readable lies in its safe-area insets
// (injected through the page's test hook: a headless browser reports none), and the buttons,
// moved out of them, still take their presses.
test(`${engine}: on a phone with safe-area insets the game keeps out of them`, async () => {
  const [w, h, dpr] = [390, 844, 3], [top, bottom] = [47, 34];
  const dir = join(root, 'build/web/screenshots', engine, `${w}x${h}@${dpr}-insets`);
  mkdirSync(dir, { recursive: true });
  const p = await browser.phone(w, h, dpr);
  try {
    await p.goto(server.url + '?seed=5');
    await p.waitFor(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 150, undefined, 30000);
    await p.evaluate(([t, b]) => window.hopscale.hsSetInsets(t, 0, b, 0), [top, bottom]);
    await p.waitFor((n) => window.hopscale.stats.frames > n, (await p.evaluate(() => window.hopscale.stats.frames)) + 10, 10000);
    await p.screenshot(join(dir, 'start.png'));
    const box = await p.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    const st = await state(p, true);
    const [cw, ch] = st.screen;
    const y = (v) => box[1] + v * box[3] / ch;
    const outside = [];
    if (box[1] < top - 0.5 || box[1] + box[3] > h - bottom + 0.5) outside.push(`the game at ${box.map(Math.round)}`);
    for (const [name, c] of Object.entries(st.button_centres))
      if (y(c[1]) < top || y(c[1]) > h - bottom) outside.push(`the button ${name} at ${Math.round(y(c[1]))}`);
    for (const i of st.drawn_items)
      if (i[0] === 'text' && i[9] > 0.05 && (y(i[3]) < top - 0.5 || y(i[3] + i[5]) > h - bottom + 0.5))
        outside.push(`"${i[1]}" from ${Math.round(y(i[3]))} to ${Math.round(y(i[3] + i[5]))}`);
    assert.deepEqual(outside, [], `in the insets (${top} px above, ${bottom} px below): ${outside.join('; ')}`);
    const c = st.button_centres.ButtonPause;
    await p.tap(box[0] + c[0] * box[2] / cw, y(c[1]));
    await p.waitFor(() => 'PauseTitle' in window.hopscale.state().texts, undefined, 10000);
    assert.deepEqual(p.problems, [], p.problems.join('\n'));
  } finally {
    await p.close();
  }
});

// A wide window (a desktop browser, a tablet sideways): the game in a centred column, the page's
// bars beside it. A screen's dim covers the bars as it covers the column, and an ad covers them
// with its sheet.
test(`${engine}: on a wide window the dims and the ads cover the bars beside the column`, async () => {
  const [w, h] = [1280, 720];
  const dir = join(root, 'build/web/screenshots', engine, `${w}x${h}`);
  mkdirSync(dir, { recursive: true });
  const p = await browser.phone(w, h, 1);
  try {
    await p.goto(server.url + '?seed=5');
    await p.waitFor(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 150, undefined, 30000);
    const box = await p.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    assert.ok(box[0] > 100, `the page is letterboxed (${box})`);
    const base = (await p.evaluate(() => getComputedStyle(document.body).backgroundColor)).match(/\d+/g).slice(0, 3).map(Number);
    const failures = [];
    // The bars' pixels, left and right, against what the column's covering sheets make of the page's colour.
    async function bars(screen, expected, tolerance = 2) {
      const png = readPng(await p.screenshot(join(dir, `${screen}.png`)));
      const at = (x, y) => [0, 1, 2].map((c) => png.rgb[(y * png.width + x) * 3 + c]);
      const st = await state(p, true);
      const [cw, ch] = st.screen;
      let want = base;
      if (expected) {
        want = expected(at, png);
      } else {
        for (const i of st.drawn_items)
          if (i[0] === 'image' && i[2] <= 0.5 && i[3] <= 0.5 && i[4] >= cw - 0.5 && i[5] >= ch - 0.5)
            want = want.map((v, c) => v * (1 - i[9]) + i[6 + c] * 255 * i[9]);
      }
      for (const x of [4, png.width - 5])
        for (const y of [20, Math.round(png.height / 2), png.height - 20]) {
          const got = at(x, y);
          if (Math.max(...got.map((v, c) => Math.abs(v - want[c]))) > tolerance)
            failures.push(`${screen}: the bar at ${x},${y} is ${got}, not ${want.map(Math.round)}`);
        }
    }
    async function press(button) {
      const st = await state(p);
      const c = st.button_centres[button];
      assert.ok(c, `no button ${button} (${Object.keys(st.button_centres)})`);
      const [cw, ch] = st.screen;
      await p.tap(box[0] + c[0] * box[2] / cw, box[1] + c[1] * box[3] / ch);
    }
    await bars('start');
    await press('ButtonPause');
    await p.waitFor(() => 'PauseTitle' in window.hopscale.state().texts, undefined, 10000);
    await p.waitFor(() => window.hopscale.state().buttons.ButtonResume?.alpha >= 0.99, undefined, 10000);
    await bars('pause');
    await press('ButtonResume');
    await p.waitFor(() => !('PauseTitle' in window.hopscale.state().texts), undefined, 10000);
    await p.tap(box[0] + box[2] * 0.25, box[1] + box[3] * 0.5);
    await p.waitFor(() => {
      const s = window.hopscale.state();
      return s.isGameOver && s.buttons.ButtonRestartGameOver && s.buttons.ButtonRestartGameOver.interactable &&
        s.buttons.ButtonGet300Diamonds && s.buttons.ButtonGet300Diamonds.interactable;
    }, undefined, 30000);
    await bars('gameover');
    await press('ButtonGet300Diamonds');
    await p.waitFor(() => window.hopscale.state(true).drawn_items.some((i) => i[0] === 'text' && /^Reward in/.test(i[1])), undefined, 10000);
    // The ad's sheet: the colour of the column's own left edge, half-way down.
    await bars('ad', (at) => at(Math.round(box[0]) + 4, Math.round(box[1] + box[3] / 2)), 1);
    assert.deepEqual(failures, [], failures.join('\n'));
    assert.deepEqual(p.problems, [], p.problems.join('\n'));
  } finally {
    await p.close();
  }
});

// The contrast of two CSS rgb() colours.
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const s = Number(v) / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((m, n) => n - m);
  return (x + 0.05) / (y + 0.05);
}
