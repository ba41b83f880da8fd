// Lighthouse's performance and accessibility audits of the served page (mobile, its simulated throttling: a mid-range
// phone on a slow 4G link) in Debian's headless Chromium, and the page's own long tasks and frame
// times after its first frame on this machine.
// Usage: node web/tests/lighthouse.mjs [--runs N]   (after the web preset is built)
// Prints each run and the medians; writes build/web/lighthouse.json.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { serve, launch, phone, chromiumPath, root } from './harness.mjs';

const at = process.argv.indexOf('--runs');
const runs = at > 0 ? Number(process.argv[at + 1]) || 3 : 3;
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

// Every animation-frame callback timed, and every long task, from the page's first script on.
function instrument() {
  const raf = window.requestAnimationFrame.bind(window);
  const seen = (window.__hsPerf = { frames: [], longTasks: [] });
  window.requestAnimationFrame = (cb) => raf((t) => {
    const t0 = performance.now();
    cb(t);
    seen.frames.push([t0, performance.now() - t0]);
  });
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) seen.longTasks.push([e.startTime, e.duration]);
  }).observe({ type: 'longtask', buffered: true });
}

// The page's own frames on this machine: the longest task and frame after the first frame, over
// the first `seconds` of play.
export async function frameTimes(url, seconds = 8) {
  const browser = await launch();
  try {
    const context = await phone(browser, 3);
    const tab = await context.newPage();
    await tab.addInitScript(instrument);
    await tab.goto(url + '?seed=5');
    await tab.waitForFunction(() => window.hopscale && window.hopscale.stats && window.hopscale.stats.frames > 0, null, { timeout: 20000 });
    await tab.waitForTimeout(seconds * 1000);
    const { frames, longTasks, first, sounds, drafts, memory } = await tab.evaluate(() => ({
      ...window.__hsPerf, first: window.hopscale.stats.firstFrameMs, sounds: window.hopscale.state().sounds_ready,
      drafts: window.hopscale.state().drafts,
      memory: window.hopscale.HEAP8 ? window.hopscale.HEAP8.length : 0 }));
    await context.close();
    const after = frames.filter(([t]) => t > first + 1);
    return {
      firstFrameMs: first,
      framesAfterFirst: after.length,
      longestFrameMs: Math.max(0, ...after.map(([, d]) => d)),
      framesOver20ms: after.filter(([, d]) => d > 20).length,
      // [ms after the first frame, duration] of those
      over20ms: after.filter(([, d]) => d > 20).map(([t, d]) => [Math.round(t - first), Math.round(d)]),
      draftsShown: drafts,
      longTasksAfterFirst: longTasks.filter(([t, d]) => t + d > first + 1).map(([t, d]) => [Math.round(t), Math.round(d)]),
      soundsReady: sounds,
      wasmMemoryMiB: memory / (1 << 20),
    };
  } finally {
    await browser.close();
  }
}

// One Lighthouse run: the performance category's score and metrics.
export async function audit(url) {
  const chrome = await chromeLauncher.launch({
    chromePath: chromiumPath(),
    chromeFlags: ['--headless=new', '--disable-gpu', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  try {
    const result = await lighthouse(url, { port: chrome.port, onlyCategories: ['performance', 'accessibility'], output: 'json', logLevel: 'error' });
    const a = result.lhr.audits;
    const access = result.lhr.categories.accessibility;
    const lcp = JSON.stringify(a['largest-contentful-paint-element']?.details ?? {}).match(/"nodeLabel":"([^"]*)"/);
    return {
      score: Math.round(result.lhr.categories.performance.score * 100),
      accessibility: Math.round(access.score * 100),
      // The accessibility audits that failed, by id.
      accessibilityFailed: access.auditRefs.filter((r) => r.weight > 0 && a[r.id] && a[r.id].score !== null && a[r.id].score < 1).map((r) => r.id),
      fcpMs: a['first-contentful-paint'].numericValue,
      lcpMs: a['largest-contentful-paint'].numericValue,
      tbtMs: a['total-blocking-time'].numericValue,
      cls: a['cumulative-layout-shift'].numericValue,
      siMs: a['speed-index'].numericValue,
      ttiMs: a.interactive?.numericValue,
      lcpElement: lcp ? lcp[1] : null,
      longTasks: (a['long-tasks']?.details?.items || []).map((t) => [t.url?.split('/').pop(), Math.round(t.startTime), Math.round(t.duration)]),
      transferBytes: a['total-byte-weight']?.numericValue,
      error: result.lhr.runtimeError?.message,
    };
  } finally {
    await chrome.kill();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = await serve();
  try {
    const out = { runs: [] };
    for (let i = 0; i < runs; ++i) {
      const r = await audit(server.url);
      out.runs.push(r);
      console.log(`run ${i + 1}: accessibility ${r.accessibility}${r.accessibilityFailed.length ? ' (failed: ' + r.accessibilityFailed.join(', ') + ')' : ''}`);
      console.log(`run ${i + 1}: score ${r.score}, FCP ${r.fcpMs.toFixed(0)} ms, LCP ${r.lcpMs.toFixed(0)} ms, TBT ${r.tbtMs.toFixed(0)} ms,` +
                  ` CLS ${r.cls.toFixed(3)}, SI ${r.siMs.toFixed(0)} ms, TTI ${(r.ttiMs ?? 0).toFixed(0)} ms, ${(r.transferBytes / 1000).toFixed(1)} KB sent`);
      console.log(`  largest paint: ${r.lcpElement}; long tasks (file, start, ms): ${JSON.stringify(r.longTasks)}${r.error ? '; error: ' + r.error : ''}`);
    }
    for (const k of ['score', 'accessibility', 'fcpMs', 'lcpMs', 'tbtMs', 'cls', 'siMs']) out[k] = median(out.runs.map((r) => r[k]));
    console.log(`medians of ${runs}: score ${out.score}, TBT ${out.tbtMs.toFixed(0)} ms, CLS ${out.cls.toFixed(3)}, LCP ${out.lcpMs.toFixed(0)} ms`);
    out.frames = await frameTimes(server.url);
    const f = out.frames;
    console.log(`this machine, ${f.framesAfterFirst} frames after the first: longest ${f.longestFrameMs.toFixed(1)} ms, ${f.framesOver20ms} over 20 ms;` +
                ` long tasks after the first frame: ${JSON.stringify(f.longTasksAfterFirst)}; sounds ready: ${f.soundsReady}; frames over 20 ms: ${JSON.stringify(f.over20ms)}; drafts still shown: ${f.draftsShown};` +
                ` wasm memory ${f.wasmMemoryMiB.toFixed(0)} MiB`);
    writeFileSync(join(root, 'build/web/lighthouse.json'), JSON.stringify(out, null, 2) + '\n');
  } finally {
    server.stop();
  }
}
