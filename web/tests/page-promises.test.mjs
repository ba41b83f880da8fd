// What the page promises around the game, in headless Chromium: one tab plays at a time (a second
// one waits until asked, and the first then saves nothing), a new build always installs its own
// files whatever the HTTP caching, no other site can frame the page, a page whose scripts cannot
// run says so, and progress that cannot be saved is said on screen for as long as it cannot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { serve, launch, phone, pageDir, root } from './harness.mjs';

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

const started = (page) =>
  page.waitForFunction(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 0, null, { timeout: 20000 });
const state = (page) => page.evaluate(() => window.hopscale.state(false));
const stored = (page) => page.evaluate(() => localStorage.getItem('hopscale.store'));
// Hidden, the page flushes the store; shown, it plays on.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { value: h, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
const kUnsaved = 'Progress cannot be saved right now';

test('a second tab says the game is open in another tab and takes over only when asked; the first then saves nothing', async () => {
  const context = await phone(browser, 1);
  // Every save either tab makes, counted in the tab.
  await context.addInitScript(() => {
    const set = Storage.prototype.setItem;
    window.saves = 0;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'hopscale.store') ++window.saves;
      return set.call(this, key, value);
    };
  });
  const first = await context.newPage();
  await first.goto(server.url + '?seed=3');
  await started(first);
  assert.equal(await first.evaluate(() => getComputedStyle(document.querySelector('#loading .stuck')).display), 'none',
    'the word about scripts that cannot run stays hidden when they run');
  await setHidden(first, true);
  const saved = await stored(first);
  assert.ok(saved, 'the first tab saves');
  await setHidden(first, false);

  const second = await context.newPage();
  await second.goto(server.url + '?seed=4');
  await second.waitForSelector('#message button', { timeout: 20000 });
  assert.match(await second.textContent('#message'), /open in another tab/);
  await second.waitForTimeout(500);
  assert.equal(await second.evaluate(() => window.hopscale === undefined), true, 'no game runs in the second tab');
  assert.equal(await second.evaluate(() => window.saves), 0);
  assert.equal(await stored(second), saved);
  await second.screenshot({ path: join(shots, 'open-in-another-tab.png') });

  // Asked: the second tab plays; the first says where the game went and saves nothing more.
  await second.click('#message button');
  await started(second);
  await first.waitForSelector('#message button', { timeout: 20000 });
  assert.match(await first.textContent('#message'), /open in another tab/);
  await setHidden(second, true);
  const secondSaved = await stored(second);
  const before = await first.evaluate(() => window.saves);
  await setHidden(first, true);  // the first tab's flush
  await first.waitForTimeout(300);
  assert.equal(await first.evaluate(() => window.saves), before, 'the first tab no longer saves');
  assert.equal(await stored(first), secondSaved);
  await context.close();
});

// A static server that tells the browser to keep every file for an hour, as many hosts do.
function cachingServer(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
                  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json' };
  const http = createServer((req, res) => {
    let path = normalize(decodeURIComponent(new URL(req.url, 'http://page').pathname));
    if (path.includes('..')) return res.writeHead(404).end();
    if (path.endsWith('/')) path += 'index.html';
    let body;
    try {
      body = readFileSync(join(dir, path));
    } catch {
      return res.writeHead(404).end();
    }
    res.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream', 'Cache-Control': 'max-age=3600',
                         'Last-Modified': 'Mon, 01 Jan 2024 00:00:00 GMT' });
    res.end(body);
  });
  return new Promise((ok) => http.listen(0, '127.0.0.1', () =>
    ok({ url: `http://127.0.0.1:${http.address().port}/`, stop: () => http.close() })));
}

test('a new build installs its own files under long cache headers and is offered at once', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'hs-page-'));
  cpSync(pageDir, dir, { recursive: true });
  const site = await cachingServer(dir);
  const context = await phone(browser, 1);
  const page = await context.newPage();
  await page.goto(site.url + '?seed=5');
  await started(page);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });

  // The next build: a changed script and the worker's new version, as a build stamps it.
  writeFileSync(join(dir, 'main.js'), readFileSync(join(dir, 'main.js'), 'utf8') + '\n// the next build\n');
  const worker = readFileSync(join(dir, 'sw.js'), 'utf8');
  assert.match(worker, /const CACHE = '[^']*'/);
  writeFileSync(join(dir, 'sw.js'), worker.replace(/const CACHE = '([^']*)'/, "const CACHE = '$1-next'"));

  // The browser looks for a new worker on its own schedule (the page asks too); the test asks now.
  await page.reload();
  await started(page);
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  await page.waitForSelector('#message button', { timeout: 30000 });
  assert.match(await page.textContent('#message'), /new version/);
  await page.click('#message button');
  await started(page);
  const served = await page.evaluate(() => fetch('main.js').then((r) => r.text()));
  assert.ok(served.includes('// the next build'), 'the page runs the new build\'s own files');
  await context.close();
  site.stop();
  rmSync(dir, { recursive: true, force: true });
});

test('no other site can show the page in a frame', async () => {
  const response = await fetch(server.url);
  assert.match(response.headers.get('content-security-policy') || '', /frame-ancestors 'none'/);
  assert.equal(response.headers.get('x-frame-options'), 'DENY');
  const context = await phone(browser, 1);
  const page = await context.newPage();
  await page.setContent(`<iframe src="${server.url}" width="300" height="600"></iframe>`);
  await page.waitForTimeout(2000);
  const inner = page.frames().find((f) => f !== page.mainFrame());
  assert.ok(inner, 'the frame is there');
  const game = await inner.evaluate(() => document.getElementById('game') !== null).catch(() => false);
  assert.equal(game, false, 'the game did not load inside the frame');
  await context.close();
});

test('a page whose scripts cannot run says so instead of loading for ever', async () => {
  const context = await phone(browser, 1);
  const page = await context.newPage();
  // Scripts served with the wrong type: the browser refuses to run them.
  await page.route('**/*.js', (route) => route.fulfill({ status: 200, contentType: 'text/plain',
    headers: { 'X-Content-Type-Options': 'nosniff' }, body: 'served wrongly' }));
  await page.goto(server.url);
  await page.waitForFunction(() => getComputedStyle(document.querySelector('#loading .stuck')).opacity === '1', null, { timeout: 20000 });
  assert.match(await page.textContent('#loading'), /scripts could not run/);
  await page.screenshot({ path: join(shots, 'scripts-cannot-run.png') });
  await context.close();
});

test('progress that cannot be saved is said on screen for as long as it cannot', async () => {
  const cases = [
    { what: 'storage full', script: () => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (window.storageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return set.call(this, key, value);
      };
      window.storageFull = true;
    }, mends: true },
    { what: 'site data blocked', script: () => {
      Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('Access is denied.', 'SecurityError'); } });
    }, mends: false },
  ];
  for (const c of cases) {
    const context = await phone(browser, 1);
    await context.addInitScript(c.script);
    const page = await context.newPage();
    await page.goto(server.url + '?seed=6');
    await started(page);
    await setHidden(page, true);  // a flush
    await setHidden(page, false);
    await page.waitForFunction((t) => Object.values(window.hopscale.state(false).texts).includes(t), kUnsaved, { timeout: 10000 });
    if (c.what === 'storage full') await page.screenshot({ path: join(shots, 'progress-not-saved.png') });
    if (c.mends) {
      await page.evaluate(() => { window.storageFull = false; });
      await setHidden(page, true);
      await setHidden(page, false);
      await page.waitForFunction((t) => !Object.values(window.hopscale.state(false).texts).includes(t), kUnsaved, { timeout: 10000 });
    }
    await context.close();
  }
});

test('a damaged save that cannot be kept aside is never saved over', async () => {
  const context = await phone(browser, 1);
  const page = await context.newPage();
  await page.goto(server.url + 'manifest.webmanifest');
  const damaged = '{"ints": {"DIAMOND": "lots"';
  await page.evaluate((d) => {
    for (let n = 1; n <= 8; ++n) localStorage.setItem('hopscale.store.unreadable.' + n, 'older ' + n);
    localStorage.setItem('hopscale.store', d);
  }, damaged);
  await page.goto(server.url + '?seed=7');
  await started(page);
  await setHidden(page, true);  // a flush
  await setHidden(page, false);
  assert.equal(await stored(page), damaged);
  assert.equal(await page.evaluate(() => localStorage.getItem('hopscale.store.unreadable.8')), 'older 8');
  assert.ok(Object.values((await state(page)).texts).includes(kUnsaved), 'and says so');
  await context.close();
});
