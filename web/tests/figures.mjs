// The web game's figures, measured on this machine:
//   1. every file the page loads, gzipped (at most 200 KB together) and brotli-compressed;
//   2. the first frame after navigation start in headless Chromium, median of fresh loads
//      (an emulated phone, 390 x 844 at device pixel ratio 3; at most 300 ms);
//   3. a frame's game work in the browser against the native build, side by side in one run
//      (web/bench/GameWork.cpp built both ways, taken in turns; at most 2x).
// Usage: node web/tests/figures.mjs [--loads N] [--turns N]   (after the headless and web presets are built)
import { writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { serve, launch, phone, pageDir, root } from './harness.mjs';
import { pageSizes } from './page-size.mjs';

const loads = Number(process.argv[process.argv.indexOf('--loads') + 1]) || 10;
const rounds = Number(process.argv[process.argv.indexOf('--turns') + 1]) || 5;
const limits = { gzipKB: 200, firstFrameMs: 300, workRatio: 2 };
const out = {};

// 1. Sizes.
const sizes = pageSizes(pageDir);
console.log('file                    bytes   gzipped    brotli');
for (const f of sizes.files)
  console.log(`${f.name.padEnd(22)} ${String(f.bytes).padStart(7)} ${String(f.gzip).padStart(9)} ${String(f.brotli).padStart(9)}`);
out.gzipBytes = sizes.gzip;
out.brotliBytes = sizes.brotli;
console.log(`all files: gzipped ${(sizes.gzip / 1000).toFixed(1)} KB (limit ${limits.gzipKB} KB), brotli ${(sizes.brotli / 1000).toFixed(1)} KB\n`);

const browser = await launch();
const page = await serve();
try {
  // 2. First frame, fresh loads (a new profile each: no cache, no service worker).
  const times = [];
  for (let i = 0; i < loads; ++i) {
    const context = await phone(browser, 3);
    const tab = await context.newPage();
    await tab.goto(page.url + '?seed=5');
    await tab.waitForFunction(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 0, null, { timeout: 20000 });
    times.push(await tab.evaluate(() => window.hopscale.stats.firstFrameMs));
    await context.close();
  }
  times.sort((a, b) => a - b);
  out.firstFrameMs = times[Math.floor(times.length / 2)];
  console.log(`first frame after navigation start, ${loads} fresh loads: median ${out.firstFrameMs.toFixed(0)} ms` +
              ` (min ${times[0].toFixed(0)}, max ${times[times.length - 1].toFixed(0)}; limit ${limits.firstFrameMs} ms)\n`);

  // 3. Game work per frame: native and the same program in the browser, taken in turns (each
  // turn is a fraction of a second, so a burst of load on the shared machine would otherwise
  // decide the figure); the medians of the turns are compared.
  const frames = 3000;  // game-work's own default, native and in the browser
  const bench = await serve(join(root, 'build/web/bench'));
  try {
    const context = await browser.newContext();
    const tab = await context.newPage();
    const nativeNs = [], webNs = [];
    for (let turn = 0; turn < rounds; ++turn) {
      nativeNs.push(JSON.parse(execFileSync(join(root, 'build/headless/web/bench/game-work')).toString()).ns_per_frame);
      const line = new Promise((ok) => {
        const seen = (m) => { if (m.text().startsWith('{"frames"')) { tab.off('console', seen); ok(JSON.parse(m.text())); } };
        tab.on('console', seen);
      });
      await tab.goto(bench.url + '?turn=' + turn);
      const web = await Promise.race([line, new Promise((_, no) => setTimeout(() => no(new Error('no result from the browser')), 120000))]);
      webNs.push(web.ns_per_frame);
    }
    await context.close();
    const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
    const us = (ns) => (ns / 1000).toFixed(1);
    out.nativeNsPerFrame = median(nativeNs);
    out.browserNsPerFrame = median(webNs);
    out.workRatio = out.browserNsPerFrame / out.nativeNsPerFrame;
    out.workTurns = nativeNs.map((n, i) => ({ nativeNs: n, browserNs: webNs[i] }));
    console.log(`a frame's game work (${frames} frames, a bot playing), median of ${rounds} turns each: native ${us(out.nativeNsPerFrame)} us,` +
                ` browser ${us(out.browserNsPerFrame)} us: ${out.workRatio.toFixed(2)}x (limit ${limits.workRatio}x)`);
    console.log(`  turns (native / browser, us): ${nativeNs.map((n, i) => `${us(n)}/${us(webNs[i])}`).join('  ')}`);
  } finally {
    bench.stop();
  }
} finally {
  await browser.close();
  page.stop();
}
writeFileSync(join(root, 'build/web/figures.json'), JSON.stringify(out, null, 2) + '\n');
