// Writes NAME.br and NAME.gz beside every file of the page folder (the server sends them to a
// browser that takes them), each only when its file is newer.
//   node web/Precompress.mjs build/web/page
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node web/Precompress.mjs PAGE_FOLDER');
  process.exit(2);
}
const pack = {
  '.br': (raw) => brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length } }),
  '.gz': (raw) => gzipSync(raw, { level: 9 }),
};
for (const name of readdirSync(dir)) {
  const file = join(dir, name);
  if (name.endsWith('.br') || name.endsWith('.gz') || !statSync(file).isFile()) continue;
  const made = statSync(file).mtimeMs;
  for (const [suffix, compress] of Object.entries(pack)) {
    let old = -1;
    try { old = statSync(file + suffix).mtimeMs; } catch (_) { /* not made yet */ }
    if (old >= made) continue;
    writeFileSync(file + suffix, compress(readFileSync(file)));
  }
}
