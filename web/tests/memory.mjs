// The page's wasm memory over a long play: a phone (Chromium, 3x) plays runs through the test
// hook, hops that land for a while, then lets the spikes end the run and restarts (closing the
// house ad when one comes between runs), and the wasm
// heap's size is read every 30 s of play; with it the longest frame of each stretch.
// Usage: node web/tests/memory.mjs [--minutes N]   (after the web preset is built)
// Prints each reading; writes build/web/memory.json.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve, launch, phone, root } from './harness.mjs';

const at = process.argv.indexOf('--minutes');
const minutes = at > 0 ? Number(process.argv[at + 1]) || 10 : 10;

// Every animation-frame callback timed (the longest since the last reading).
function instrument() {
  const raf = window.requestAnimationFrame.bind(window);
  window.__hsLongest = 0;
  window.requestAnimationFrame = (cb) => raf((t) => {
    const t0 = performance.now();
    cb(t);
    window.__hsLongest = Math.max(window.__hsLongest, performance.now() - t0);
  });
}

// A hop that lands: short when the next slot has a platform, long otherwise.
function landingSide(st) {
  const [x, y] = st.player;
  const has = (dx, dy) => st.platforms.some(([px, py]) => Math.abs(px - (x + dx)) < 0.5 && Math.abs(py - (y - 1 + dy)) < 1.2);
  return has(3, 2) ? 'left' : 'right';
}

const server = await serve();
const browser = await launch();
try {
  const context = await phone(browser, 3);
  const page = await context.newPage();
  await page.addInitScript(instrument);
  await page.goto(server.url + '?seed=11');
  await page.waitForFunction(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 0, null, { timeout: 20000 });
  const state = () => page.evaluate(() => window.hopscale.state());
  const readings = [];
  const t0 = Date.now();
  let next = 0, runs = 0, ads = 0, hops = 0, hopsThisRun = 0, runLength = 25;
  while (Date.now() - t0 < minutes * 60000) {
    if (Date.now() - t0 >= next) {
      const r = await page.evaluate(() => {
        const longest = window.__hsLongest;
        window.__hsLongest = 0;
        return { mib: window.hopscale.HEAP8.length / (1 << 20), frames: window.hopscale.stats.frames, longest };
      });
      readings.push({ seconds: Math.round((Date.now() - t0) / 1000), runs, ads, hops, wasmMiB: r.mib, frames: r.frames, longestFrameMs: Math.round(r.longest) });
      console.log(`${readings.at(-1).seconds} s: wasm ${r.mib.toFixed(1)} MiB, ${runs} runs, ${ads} ads closed, ${hops} hops, longest frame ${r.longest.toFixed(0)} ms`);
      next += 30000;
    }
    const st = await state();
    if (st.isGameOver) {
      const restart = st.button_centres && st.button_centres.ButtonRestartGameOver;
      const button = st.buttons.ButtonRestartGameOver;
      if (restart && button && button.alpha >= 1 && button.interactable) {
        await page.touchscreen.tap(restart[0] / 3, restart[1] / 3);
        ++runs;
        hopsThisRun = 0;
        runLength = 10 + ((runs * 37) % 40);  // runs of different lengths
        await page.waitForFunction(() => !window.hopscale.state().isGameOver, null, { timeout: 15000, polling: 100 }).catch(() => {});
      } else if (button && button.alpha >= 1) {
        // The house ad between runs covers the screen: closed by its "X".
        const items = (await page.evaluate(() => window.hopscale.state(true))).drawn_items;
        const close = items.filter((i) => i[0] === 'text' && i[1] === 'X').pop();
        if (close) await page.touchscreen.tap((close[2] + close[4] / 2) / 3, (close[3] + close[5] / 2) / 3);
        ++ads;
        await page.waitForTimeout(500);
      } else {
        await page.waitForTimeout(200);
      }
      continue;
    }
    if (hopsThisRun >= runLength) {  // let the spikes end this run
      await page.waitForTimeout(250);
      continue;
    }
    const side = landingSide(st);
    await page.touchscreen.tap(side === 'left' ? 390 * 0.25 : 390 * 0.75, 844 * 0.5);
    ++hops;
    ++hopsThisRun;
    await page.waitForFunction((before) => {
      const s = window.hopscale.state();
      return s.points > before || s.isGameOver;
    }, st.points, { timeout: 10000, polling: 'raf' }).catch(() => {});
  }
  const mib = readings.map((r) => r.wasmMiB);
  const out = { minutes, runs, ads, hops, firstMiB: mib[0], lastMiB: mib.at(-1), mostMiB: Math.max(...mib), readings };
  console.log(`${minutes} min: ${runs} runs, ${ads} ads closed, ${hops} hops; wasm memory ${out.firstMiB.toFixed(1)} MiB at the start, ${out.lastMiB.toFixed(1)} at the end, ${out.mostMiB.toFixed(1)} at most`);
  writeFileSync(join(root, 'build/web/memory.json'), JSON.stringify(out, null, 2) + '\n');
} finally {
  await browser.close();
  server.stop();
}
