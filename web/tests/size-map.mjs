// What the page's wasm is made of: the size of every function's code, from a build linked with
// --profiling-funcs (its name section), grouped by the name's first words.
//   node web/tests/size-map.mjs FILE.wasm [--top N] [--group REGEX]...
// Each group's size is its code's bytes and those bytes gzipped together (a group's share of the
// gzipped file is about that, since gzip finds little across groups). Data and the other
// sections are listed as they are.
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';

const args = process.argv.slice(2);
const file = args.find((a) => !a.startsWith('--') && !/^\d+$/.test(a));
if (!file) {
  console.error('usage: node web/tests/size-map.mjs FILE.wasm [--top N]');
  process.exit(2);
}
const top = Number(args[args.indexOf('--top') + 1]) || 40;
const bytes = readFileSync(file);

let at = 8;
function leb() {
  let value = 0, shift = 0, b;
  do { b = bytes[at++]; value += (b & 0x7f) * 2 ** shift; shift += 7; } while (b & 0x80);
  return value;
}
function text() {
  const n = leb();
  const s = bytes.subarray(at, at + n).toString('utf8');
  at += n;
  return s;
}

const sections = [];
let importedFunctions = 0;
const bodies = [];
const names = new Map();
while (at < bytes.length) {
  const id = bytes[at++];
  const size = leb();
  const start = at;
  const end = start + size;
  let label = ['custom', 'type', 'import', 'function', 'table', 'memory', 'global', 'export', 'start',
    'element', 'code', 'data', 'datacount', 'tag'][id] ?? `#${id}`;
  if (id === 0) {
    label = `custom ${text()}`;
    if (label === 'custom name') {
      while (at < end) {
        const sub = bytes[at++];
        const subSize = leb();
        const subEnd = at + subSize;
        if (sub === 1) {
          for (let n = leb(); n > 0; --n) { const index = leb(); names.set(index, text()); }
        }
        at = subEnd;
      }
    }
  } else if (id === 2) {
    for (let n = leb(); n > 0; --n) {
      text(); text();
      const kind = bytes[at++];
      if (kind === 0) { leb(); ++importedFunctions; }
      else if (kind === 1) { at++; const flags = leb(); leb(); if (flags & 1) leb(); }
      else if (kind === 2) { const flags = leb(); leb(); if (flags & 1) leb(); }
      else if (kind === 3) { at += 2; }
      else if (kind === 4) { at++; leb(); }
    }
  } else if (id === 10) {
    for (let n = leb(), i = 0; i < n; ++i) {
      const bodySize = leb();
      bodies.push(bytes.subarray(at, at + bodySize));
      at += bodySize;
    }
  }
  sections.push({ label, size });
  at = end;
}

// Demangle in one batch where the names are still mangled.
let plain = [...names.values()];
try {
  plain = execFileSync('llvm-cxxfilt-14', [], { input: plain.join('\n'), maxBuffer: 1 << 28 })
    .toString().split('\n');
} catch (_) { /* names stay as they are */ }
const demangled = new Map([...names.keys()].map((k, i) => [k, plain[i]]));

function groupOf(name) {
  if (!name) return '(unnamed)';
  const n = name.replace(/^(virtual thunk to|non-virtual thunk to) /, '');
  if (/nlohmann/.test(n)) return 'nlohmann json';
  if (/^(__cxa|__cxxabiv1|_Unwind|__dynamic_cast|__gxx)/.test(n) || /typeinfo/.test(n)) return 'exceptions/rtti';
  if (/^(std::|void std::|bool std::)/.test(n) && !/(engine|hop)::/.test(n)) return 'std';
  if (/printf|^fmt_|^pop_arg|^pad|__fwrite|^out$|^fmt_fp|frexp|scalbn|__towrite|wctomb|strtod|__floatscan|__intscan|__shgetc|strto/.test(n)) return 'libc printf/strto';
  if (/^__cxa|^__cxxabiv1|_Unwind|typeinfo|__dynamic_cast|std::exception|bad_alloc|terminate/.test(n)) return 'exceptions/rtti';
  const m = n.match(/((?:engine|hop)::(?:[a-z_]+::)*[A-Za-z_]+)/);
  if (m) return m[1];
  if (/^(em_|emscripten|_emscripten|js_|dynCall|stackAlloc|stackSave|stackRestore)/.test(n)) return 'emscripten';
  return 'libc/other';
}

const groups = new Map();
const funcs = [];
bodies.forEach((body, i) => {
  const name = demangled.get(i + importedFunctions);
  funcs.push({ name: name ?? `#${i + importedFunctions}`, size: body.length });
  const g = groupOf(name);
  const entry = groups.get(g) ?? { bytes: 0, parts: [] };
  entry.bytes += body.length;
  entry.parts.push(body);
  groups.set(g, entry);
});

const kb = (n) => (n / 1024).toFixed(1).padStart(7);
console.log(`${file}: ${kb(bytes.length)} KB, gzip ${kb(gzipSync(bytes, { level: 9 }).length)} KB`);
console.log('\nsections (KB):');
for (const s of sections) console.log(`${kb(s.size)}  ${s.label}`);
console.log('\ngroups (KB raw, KB gzipped alone):');
const rows = [...groups.entries()].map(([g, e]) => ({ g, raw: e.bytes, gz: gzipSync(Buffer.concat(e.parts), { level: 9 }).length }));
rows.sort((a, b) => b.gz - a.gz);
for (const r of rows.slice(0, top)) console.log(`${kb(r.raw)} ${kb(r.gz)}  ${r.g}`);
console.log(`\nlargest functions (bytes):`);
funcs.sort((a, b) => b.size - a.size);
for (const f of funcs.slice(0, top)) console.log(`${String(f.size).padStart(7)}  ${f.name.slice(0, 150)}`);
const only = args.indexOf('--list');
if (only >= 0) {
  const wanted = args[only + 1];
  console.log(`\nfunctions of ${wanted}:`);
  bodies.forEach((body, i) => {
    const name = demangled.get(i + importedFunctions);
    if (groupOf(name) === wanted) console.log(`${String(body.length).padStart(7)}  ${(name ?? '').slice(0, 160)}`);
  });
}
