// The simulator built for wasm, run under node, writes the same trace as the native one, byte for
// byte, over a table of seeds, taps, clicks and service settings.
// Usage: node --no-experimental-fetch sim-parity.mjs WASM_SIM_JS NATIVE_SIM
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

const [wasmSim, nativeSim] = process.argv.slice(2);
if (!wasmSim || !nativeSim) {
  console.error('usage: sim-parity.mjs WASM_SIM_JS NATIVE_SIM');
  process.exit(2);
}

const cases = [
  ['idle start', ['--seed', '1', '--seconds', '3']],
  ['hops until the spikes end the run', ['--seed', '7', '--seconds', '12', '--tap', '0.5:right', '--tap', '0.9:left', '--tap', '1.3:left', '--tap', '1.8:right']],
  ['long run, another seed', ['--seed', '424242', '--seconds', '10', ...Array.from({ length: 20 }, (_, i) => ['--tap', `${(0.6 + i * 0.35).toFixed(2)}:${i % 3 ? 'left' : 'right'}`]).flat()]],
  ['continue with a life, then restart', ['--seed', '3', '--seconds', '14', '--tap', '0.5:right', '--tap', '0.8:right',
    '--click', '6:ButtonContinueWithLife', '--tap', '7:left', '--click', '12.5:ButtonRestartGameOver']],
  ['touches at pixels, a tall screen', ['--seed', '99', '--seconds', '5', '--screen', '1170x2532', '--touch', '0.6:100,900', '--touch', '1:1100,900']],
  ['rewarded ad watched, games service fails', ['--seed', '5', '--seconds', '16', '--ads', 'init=ok,fill=1,latency=0.2,rewarded=watch',
    '--games', 'signin=fail,latency=0.1', '--tap', '0.5:right', '--tap', '0.8:right', '--click', '6:ButtonGet300Diamonds']],
  ['ads fail, stored diamonds buy a continue', ['--seed', '11', '--seconds', '12', '--ads', 'init=fail', '--pref', 'DIAMOND=250',
    '--tap', '0.5:right', '--tap', '0.8:right', '--click', '6:ButtonContinueWithDiamond', '--tap', '7:right']],
  ['mask shop and sound switches', ['--seed', '2', '--seconds', '8', '--pref', 'DIAMOND=900', '--tap', '0.5:right', '--tap', '0.8:right',
    '--click', '5:ButtonMask', '--click', '6.5:ButtonSound', '--click', '7:ButtonMusic']],
];

function run(cmd, args) {
  return execFileSync(cmd, args, { maxBuffer: 256 << 20, env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
}

for (const [name, args] of cases) {
  test(name, () => {
    const native = run(nativeSim, [...args, '--trace', '-']);
    const wasm = run(process.execPath, ['--no-experimental-fetch', wasmSim, ...args, '--trace', '-']);
    assert.ok(native.length > 1000, 'the native trace is not empty');
    if (!native.equals(wasm)) {
      const a = native.toString().split('\n'), b = wasm.toString().split('\n');
      const i = a.findIndex((line, k) => line !== b[k]);
      assert.fail(`line ${i + 1} differs\nnative: ${a[i]}\nwasm:   ${b[i]}`);
    }
  });
}
