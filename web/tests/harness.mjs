// What the browser test and the figures script share: the page served on 127.0.0.1 by the
// project's static server, and Debian's headless Chromium driven by playwright-core.
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:net';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const pageDir = process.env.HS_PAGE_DIR || join(root, 'build/web/page');

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

// Serves `dir`; resolves once the server answers.
export async function serve(dir = pageDir) {
  if (!existsSync(join(dir, 'index.html'))) throw new Error(`${dir} has no index.html: build the web preset first`);
  const port = await freePort();
  const child = spawn('python3', [join(root, 'scripts/serve_web.py'), '--port', String(port), '--quiet', dir], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((ok, fail) => {
    child.stdout.once('data', ok);
    child.once('exit', (code) => fail(new Error(`the server stopped (${code})`)));
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => child.kill() };
}

// The online board, hopscale-server (headless preset) with a SQLite database of its own in a
// temporary folder, serving the page and the API on one origin; resolves once it answers.
// `stop` ends it and removes its folder.
export async function serveBoard(prefix = 'hopscale-board-') {
  const serverBin = process.env.HS_SERVER || join(root, 'build/headless/server/hopscale-server');
  if (!existsSync(serverBin)) throw new Error(`${serverBin}: build the headless preset first`);
  const dataDir = mkdtempSync(join(tmpdir(), prefix));
  const port = await freePort();
  const child = spawn(serverBin, ['--listen', `127.0.0.1:${port}`, '--data-dir', dataDir, '--web-root', pageDir,
    '--rate', '0', '--player-rate', '0', '--threads', '8', '--verify-threads', '2'], { stdio: ['ignore', 'ignore', 'inherit'] });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 250; ++i) {
    try {
      if ((await fetch(url + 'healthz')).ok) break;
    } catch (_) { /* not yet */ }
    await new Promise((r) => setTimeout(r, 20));
  }
  return {
    url,
    stop: () => {
      child.kill('SIGTERM');
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser']) if (existsSync(p)) return p;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

export function launch() {
  // Chromium's sandbox cannot start as root (CI runs as root).
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return chromium.launch({ executablePath: chromiumPath(), args });
}

// A phone: 390 x 844 CSS pixels at `dpr`, touch events.
export function phone(browser, dpr = 3, extra = {}) {
  return browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: dpr, isMobile: true, hasTouch: true, ...extra });
}

// Debian's Firefox ESR, driven by puppeteer-core over WebDriver BiDi.
export function firefoxPath() {
  if (process.env.FIREFOX) return process.env.FIREFOX;
  for (const p of ['/usr/bin/firefox-esr', '/usr/bin/firefox']) if (existsSync(p)) return p;
  return execFileSync('sh', ['-c', 'command -v firefox-esr'], { encoding: 'utf8' }).trim();
}

// One phone page in either engine behind the same few calls, so a test reads the same in both.
// `engine`: 'chromium' (playwright-core) or 'firefox' (puppeteer-core, WebDriver BiDi).
export async function openBrowser(engine) {
  if (engine === 'chromium') {
    const browser = await launch();
    return {
      engine,
      // `extra`: more of the context's options (Chromium only).
      async phone(w, h, dpr, extra = {}) {
        const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: dpr, isMobile: true, hasTouch: true, ...extra });
        const page = await context.newPage();
        return wrap(page, () => context.close(), (fn, arg, timeout) => page.waitForFunction(fn, arg, { timeout, polling: 100 }));
      },
      close: () => browser.close(),
    };
  }
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath(), headless: true, protocol: 'webDriverBiDi' });
  return {
    engine,
    async phone(w, h, dpr) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: w, height: h, deviceScaleFactor: dpr, isMobile: true, hasTouch: true });
      return wrap(page, () => context.close(), (fn, arg, timeout) => page.waitForFunction(fn, { timeout, polling: 100 }, arg));
    },
    close: () => browser.close(),
  };
}

function wrap(page, close, waitFor) {
  const problems = [], logs = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message || e}`));
  page.on('console', (m) => {
    const type = typeof m.type === 'function' ? m.type() : m.type;
    if (type === 'error') problems.push(`console error: ${m.text()}`);
    if (type === 'log' || type === 'info') logs.push(m.text());
  });
  return {
    page,
    problems,
    logs,
    close,
    waitFor,
    goto: (url) => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    screenshot: (path) => page.screenshot({ path }),
    tap: (x, y) => page.touchscreen.tap(x, y),
    // The phone turned: a new viewport of `w` x `h` CSS px.
    resize: (w, h) => (page.setViewportSize ? page.setViewportSize({ width: w, height: h })
      : page.setViewport({ ...page.viewport(), width: w, height: h })),
  };
}
