// The page stays within its size: every file it loads, gzipped and brotli-compressed as they are
// sent. The limits sit just above today's size so that growth is noticed; the page's goal is
// 150 KB gzipped and 125 KB brotli (README, "The page's start, memory...").
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageDir } from './harness.mjs';
import { pageSizes, kb } from './page-size.mjs';

const limits = { gzip: 246000, brotli: 200000 };

test('every file the page loads, compressed, is within the page size limits', () => {
  const sizes = pageSizes(pageDir);
  const wasm = sizes.files.find((f) => f.name === 'hopscale.wasm');
  console.log(`gzip ${kb(sizes.gzip)} KB (wasm ${kb(wasm.gzip)}), brotli ${kb(sizes.brotli)} KB (wasm ${kb(wasm.brotli)})`);
  assert.ok(sizes.gzip <= limits.gzip, `gzipped ${kb(sizes.gzip)} KB, more than ${kb(limits.gzip)} KB`);
  assert.ok(sizes.brotli <= limits.brotli, `brotli ${kb(sizes.brotli)} KB, more than ${kb(limits.brotli)} KB`);
});
