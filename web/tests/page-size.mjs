// The page's size as a phone downloads it: every file the page loads, each gzipped (level 9) and
// brotli-compressed (quality 11) as web/Precompress.mjs writes them for the server to send.
//   node web/tests/page-size.mjs [PAGE_FOLDER]     prints each file and the totals
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';

export const pageFiles = ['index.html', 'style.css', 'main.js', 'hopscale.js', 'hopscale.wasm', 'audio-worklet.js',
  'manifest.webmanifest', 'sw.js', 'icon.svg'];

// { files: [{ name, bytes, gzip, brotli }], gzip, brotli } in bytes.
export function pageSizes(dir) {
  const files = pageFiles.map((name) => {
    const raw = readFileSync(join(dir, name));
    return {
      name,
      bytes: raw.length,
      gzip: gzipSync(raw, { level: 9 }).length,
      brotli: brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length } }).length,
    };
  });
  return { files, gzip: files.reduce((s, f) => s + f.gzip, 0), brotli: files.reduce((s, f) => s + f.brotli, 0) };
}

export const kb = (n) => (n / 1000).toFixed(1);

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const dir = process.argv[2] || process.env.HS_PAGE_DIR || 'build/web/page';
  const sizes = pageSizes(dir);
  console.log('file                      bytes     gzip   brotli');
  for (const f of sizes.files)
    console.log(`${f.name.padEnd(22)} ${String(f.bytes).padStart(8)} ${String(f.gzip).padStart(8)} ${String(f.brotli).padStart(8)}`);
  console.log(`all files: gzip ${kb(sizes.gzip)} KB, brotli ${kb(sizes.brotli)} KB`);
}
