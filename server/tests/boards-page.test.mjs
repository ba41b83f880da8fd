// The boards page in Debian's headless Chromium, against a real hopscale-server on 127.0.0.1 with a
// board of 1,000 players (board_load seed): the rows show, the periods switch, "More" pages on, a
// search by name finds a player and shows the rows around them, and the page runs under its
// Content-Security-Policy without a console error. A screenshot lands in
// build/headless/server/screenshots/.
//
//   node --test server/tests/boards-page.test.mjs      (after ./scripts/web-test-deps.sh)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const build = process.env.HS_BUILD || join(root, 'build/headless');
// The browser driver the web tests install (scripts/web-test-deps.sh).
const { chromium } = createRequire(join(root, 'web/tests/package.json'))('playwright-core');

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => ok(port)); });
  });
}

async function startServer() {
  const dir = mkdtempSync(join(tmpdir(), 'hs-boards-page-'));
  execFileSync(join(build, 'server/bench/board_load'), ['seed', `sqlite:${join(dir, 'board.sqlite')}`, '1000']);
  const port = await freePort();
  const child = spawn(join(build, 'server/hopscale-server'), ['--listen', `127.0.0.1:${port}`, '--data-dir', dir, '--verify-threads', '1'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 300; ++i) {
    try { if ((await fetch(`${url}/healthz`)).ok) break; } catch { /* not yet */ }
    await new Promise((r) => setTimeout(r, 100));
  }
  return { url, stop: () => { child.kill('SIGTERM'); rmSync(dir, { recursive: true, force: true }); } };
}

function chromiumPath() {
  for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser']) if (existsSync(p)) return p;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

test('the boards page shows, pages and searches the boards', async () => {
  const server = await startServer();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: chromiumPath(), args });
  try {
    const page = await browser.newPage({ viewport: { width: 420, height: 900 } });
    const problems = [];
    // A player with no row is a 404 of the API (not_ranked), which the browser logs as a failed
    // load: that one is expected; any other failed load or console error is a fault.
    page.on('console', (m) => { if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) problems.push(m.text()); });
    page.on('response', (r) => { if (r.status() >= 400 && !r.url().includes('/around/')) problems.push(`${r.status()} ${r.url()}`); });
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(`${server.url}/boards/`);
    await page.waitForFunction(() => document.querySelectorAll('#board tbody tr').length === 25);
    assert.match(await page.textContent('#status'), /1000 players since \d{4}-\d\d-\d\d/);

    const ranks = await page.$$eval('#board tbody tr td:first-child', (tds) => tds.map((t) => Number(t.textContent)));
    assert.deepEqual(ranks, Array.from({ length: 25 }, (_, i) => i + 1));
    const scores = await page.$$eval('#board tbody tr td:last-child', (tds) => tds.map((t) => Number(t.textContent)));
    assert.deepEqual(scores, [...scores].sort((a, b) => b - a));

    await page.click('button[data-period="all"]');
    await page.waitForFunction(() => document.getElementById('status').textContent === '1000 players');
    await page.click('#more');
    await page.waitForFunction(() => document.querySelectorAll('#board tbody tr').length === 50);
    assert.equal(await page.textContent('#board tbody tr:nth-child(50) td:first-child'), '50');

    await page.fill('#name', 'Seed 777');
    await page.click('#search button');
    await page.waitForSelector('#board tbody tr.me');
    assert.equal(await page.textContent('#board tbody tr.me td:nth-child(2)'), 'Seed 777');
    const rank = await (await fetch(`${server.url}/v1/boards/best/rank/777?period=all`)).json();
    assert.equal(await page.textContent('#board tbody tr.me td:first-child'), String(rank.rank));

    await page.click('button[data-board="daily"]');
    await page.waitForFunction(() => /no score/.test(document.getElementById('status').textContent));

    const shots = join(build, 'server/screenshots');
    mkdirSync(shots, { recursive: true });
    await page.click('button[data-period="week"]');
    await page.waitForSelector('#board tbody tr.me');
    await page.screenshot({ path: join(shots, 'boards.png'), fullPage: true });
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
    server.stop();
  }
});
