// The web game's figures, measured on this machine:
//   1. every file the page loads, gzipped (at most 200 KB together);
//   2. the first frame after navigation start in headless Chromium, median of fresh loads
//      (an emulated phone, 390 x 844 at device pixel ratio 3; at most 300 ms);
//   3. a frame's game work in the browser against the native build, side by side in one run
//      (web/bench/GameWork.cpp built both ways; at most 2x).
// Usage: node web/tests/figures.mjs [--loads N]   (after the headless and web presets are built)
import { readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve, launch, phone, pageDir, root } from './harness.mjs';

const loads = Number(process.argv[process.argv.indexOf('--loads') + 1]) || 10;
const limits = { gzipKB: 200, firstFrameMs: 300, workRatio: 2 };
const out = {};

// 1. Sizes.
const files = ['index.html', 'style.css', 'main.js', 'hopscale.js', 'hopscale.wasm', 'audio-worklet.js', 'manifest.webmanifest', 'sw.js', 'icon.svg'];
let total = 0;
console.log('file                    bytes   gzipped');
for (const f of files) {
  const raw = readFileSync(join(pageDir, f)), gz = gzipSync(raw, { level: 9 }).length;
  total += gz;
  console.log(`${f.padEnd(22)} ${String(raw.length).padStart(7)} ${String(gz).padStart(9)}`);
}
out.gzipBytes = total;
console.log(`all files, gzipped: ${(total / 1000).toFixed(1)} KB (limit ${limits.gzipKB} KB)\n`);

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

  // 3. Game work per frame: native, then the same program in the browser.
  const frames = 3000;  // game-work's own default, native and in the browser
  const native = JSON.parse(execFileSync(join(root, 'build/headless/web/bench/game-work')).toString());
  const bench = await serve(join(root, 'build/web/bench'));
  try {
    const context = await browser.newContext();
    const tab = await context.newPage();
    const line = new Promise((ok) => tab.on('console', (m) => { if (m.text().startsWith('{"frames"')) ok(JSON.parse(m.text())); }));
    await tab.goto(bench.url);
    const web = await Promise.race([line, new Promise((_, no) => setTimeout(() => no(new Error('no result from the browser')), 120000))]);
    await context.close();
    out.nativeNsPerFrame = native.ns_per_frame;
    out.browserNsPerFrame = web.ns_per_frame;
    out.workRatio = web.ns_per_frame / native.ns_per_frame;
    console.log(`a frame's game work (${frames} frames, a bot playing): native ${(native.ns_per_frame / 1000).toFixed(1)} us,` +
                ` browser ${(web.ns_per_frame / 1000).toFixed(1)} us: ${out.workRatio.toFixed(2)}x (limit ${limits.workRatio}x)`);
  } finally {
    bench.stop();
  }
} finally {
  await browser.close();
  page.stop();
}
writeFileSync(join(root, 'build/web/figures.json'), JSON.stringify(out, null, 2) + '\n');
