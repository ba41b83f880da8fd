// What every kept screen of the page is checked for, on the screenshot and the frame's drawn
// items (canvas pixels from the top-left): no text on top of another, every text inside the
// screen with a margin, every text readable against what is behind it (WCAG's 4.5:1) and, when
// the sizes are given, none smaller than 12 CSS px.
export const kMarginShare = 0.03;
export const kContrast = 4.5;
export const kLeastCssPixels = 12;

const channel = (v) => {
  const c = v / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
};
const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
export function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}
const distance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));

// The texts in view: those drawn after the last opaque sheet over the whole canvas, at full
// opacity (a greyed offer is dimmed on purpose), with a box of some size.
export function textsInView(items, width, height) {
  let cover = 0;
  items.forEach((i, n) => {
    if (i[0] === 'image' && i[9] >= 0.8 && i[2] <= 1 && i[3] <= 1 && i[4] >= width - 2 && i[5] >= height - 2) cover = n;
  });
  return items.filter((i, n) => n >= cover && i[0] === 'text' && i[9] >= 0.99 && i[4] >= 2 && i[5] >= 2 &&
    i[2] + i[4] > 0 && i[2] < width && i[3] + i[5] > 0 && i[3] < height);
}

// The square of text `t`'s box where most pixels read under 4.5:1 against `ink`: their share of
// it and their most common colour.
function faintestSquare(t, items, width, height, at, ink) {
  const x0 = Math.max(0, Math.round(t[2])), x1 = Math.min(width, Math.round(t[2] + t[4]));
  const y0 = Math.max(0, Math.round(t[3])), y1 = Math.min(height, Math.round(t[3] + t[5]));
  const w = x1 - x0, h = y1 - y0, worst = { share: 0, colour: null };
  if (w <= 0 || h <= 0) return worst;
  // Pictures drawn after the text over its box (a flying diamond) are not behind it.
  const after = items.slice(items.indexOf(t) + 1).filter((i) => i[0] === 'image' && i[9] > 0.05 &&
    i[2] < x1 && i[2] + i[4] > x0 && i[3] < y1 && i[3] + i[5] > y0);
  const over = (x, y) => after.some((i) => x + 0.5 >= i[2] && x + 0.5 < i[2] + i[4] && y + 0.5 >= i[3] && y + 0.5 < i[3] + i[5]);
  const px = new Array(w * h), inky = new Uint8Array(w * h);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) {
      const c = over(x0 + x, y0 + y) ? ink : at(x0 + x, y0 + y);
      px[y * w + x] = c;
      inky[y * w + x] = distance(c, ink) <= 40 ? 1 : 0;
    }
  // Within two pixels of the ink: a dilation, rows then columns.
  const rows = new Uint8Array(w * h), near = new Uint8Array(w * h);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x)
      for (let d = -2; d <= 2 && !rows[y * w + x]; ++d) if (x + d >= 0 && x + d < w && inky[y * w + x + d]) rows[y * w + x] = 1;
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x)
      for (let d = -2; d <= 2 && !near[y * w + x]; ++d) if (y + d >= 0 && y + d < h && rows[(y + d) * w + x]) near[y * w + x] = 1;
  const side = Math.max(6, h);
  for (let cx = 0; cx < w; cx += side) {
    let n = 0, count = 0;
    const colours = new Map();
    for (let y = 0; y < h; ++y)
      for (let x = cx; x < Math.min(w, cx + side); ++x, ++n) {
        if (near[y * w + x]) continue;
        const c = px[y * w + x];
        if (contrast(ink, c) >= kContrast) continue;
        ++count;
        const key = c.join(',');
        const seen = colours.get(key) || { count: 0, colour: c };
        seen.count += 1;
        colours.set(key, seen);
      }
    const share = n > 0 ? count / n : 0;
    if (share > worst.share) {
      worst.share = share;
      worst.colour = [...colours.values()].sort((a, b) => b.count - a.count)[0].colour;
    }
  }
  return worst;
}

// Problems found on one screen; `at(x, y)` reads the screenshot in canvas pixels. With
// `drawnPixels(text)` (the em a text item is drawn at, in canvas pixels) and the page's `dpr`, the
// texts' sizes are checked too.
export function screenProblems(items, width, height, at, { drawnPixels, dpr = 1 } = {}) {
  const problems = [];
  const texts = textsInView(items, width, height);
  for (let a = 0; a < texts.length; ++a)
    for (let b = a + 1; b < texts.length; ++b) {
      const [p, q] = [texts[a], texts[b]];
      const ox = Math.min(p[2] + p[4], q[2] + q[4]) - Math.max(p[2], q[2]);
      const oy = Math.min(p[3] + p[5], q[3] + q[5]) - Math.max(p[3], q[3]);
      if (ox > 1 && oy > 1) problems.push(`"${p[1]}" and "${q[1]}" overlap`);
    }
  const margin = width * kMarginShare;
  for (const t of texts) {
    if (t[2] < margin - 1 || t[2] + t[4] > width - margin + 1 || t[3] < 0 || t[3] + t[5] > height)
      problems.push(`"${t[1]}" at ${t.slice(2, 6).map(Math.round)} is within ${Math.round(margin)} px of the edge`);
    // Readable against what is behind it, letter by letter: in every square of the box as tall as
    // it, the pixels that are not the ink nor within two pixels of it (its smoothed edges), nor
    // under a picture drawn over the text, keep 4.5:1 with the ink, all but a few.
    const ink = t.slice(6, 9).map((v) => Math.round(v * 255));
    const faint = faintestSquare(t, items, width, height, at, ink);
    if (faint.share >= 0.06)
      problems.push(`"${t[1]}" (${ink}) on ${faint.colour}: contrast ${contrast(ink, faint.colour).toFixed(2)} over ` +
        `${Math.round(faint.share * 100)} % of a letter's square`);
    // Large enough to read: the size it is drawn at (shrunk to fit), in CSS pixels.
    if (drawnPixels) {
      const css = drawnPixels(t) / dpr;
      if (css < kLeastCssPixels) problems.push(`"${t[1]}" is drawn at ${css.toFixed(1)} CSS px (at least ${kLeastCssPixels})`);
    }
  }
  return problems;
}
