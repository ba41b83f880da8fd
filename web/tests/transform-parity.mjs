// The native and the wasm builds keep bit-identical game state: every object's transform, hashed
// after every frame, over a table of seeds and taps.
// Usage: node --no-experimental-fetch transform-parity.mjs WASM_TRANSFORM_HASH_JS NATIVE_TRANSFORM_HASH
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

const [wasmTool, nativeTool] = process.argv.slice(2);
if (!wasmTool || !nativeTool) {
  console.error('usage: transform-parity.mjs WASM_TRANSFORM_HASH_JS NATIVE_TRANSFORM_HASH');
  process.exit(2);
}

const taps = (start, n, step, pattern) =>
  Array.from({ length: n }, (_, i) => ['--tap', `${(start + i * step).toFixed(3)}:${pattern(i)}`]).flat();
const cases = [
  ['seed 1, idle: opening wipe, zoom, spikes waiting', ['--seed', '1', '--seconds', '4']],
  ['seed 2, a run that the spikes end (camera shake, fall)', ['--seed', '2', '--seconds', '9', ...taps(0.5, 6, 0.3, (i) => (i % 2 ? 'left' : 'right'))]],
  ['seed 77, a long climb (parallax, colour cycle, pools recycled)', ['--seed', '77', '--seconds', '14', ...taps(0.6, 36, 0.3, (i) => (i % 4 === 3 ? 'right' : 'left'))]],
  ['seed 123456789, restart and a second run', ['--seed', '123456789', '--seconds', '12', '--tap', '0.5:right', '--tap', '0.8:right',
    '--click', '5.5:ButtonRestartGameOver', ...taps(7.5, 8, 0.35, () => 'left')]],
  ['seed 9, a wide screen and a continue', ['--seed', '9', '--seconds', '10', '--screen', '1920x1080', '--tap', '0.5:right', '--tap', '0.8:right',
    '--click', '5:ButtonContinueWithLife', ...taps(6, 6, 0.3, () => 'left')]],
];

const run = (cmd, args) => execFileSync(cmd, args, { maxBuffer: 64 << 20 }).toString();

for (const [name, args] of cases) {
  test(name, () => {
    const native = run(nativeTool, args);
    const wasm = run(process.execPath, ['--no-experimental-fetch', wasmTool, ...args]);
    const a = native.trim().split('\n'), b = wasm.trim().split('\n');
    // The hash follows the game: a scene that moves gives many different states.
    assert.ok(new Set(a.map((l) => l.split(' ')[1])).size > a.length / 4, 'the transforms change from frame to frame');
    const i = a.findIndex((line, k) => line !== b[k]);
    assert.equal(i, -1, i >= 0 ? `first different frame: native "${a[i]}", wasm "${b[i]}"` : '');
    assert.equal(b.length, a.length);
  });
}
