// What every kept screen of the page is checked for, on the screenshot and the frame's drawn
// items (canvas pixels from the top-left): no text on top of another, every text inside the
// screen with a margin, and every text readable against what is behind it (WCAG's 4.5:1).
export const kMarginShare = 0.03;
export const kContrast = 4.5;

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

// Problems found on one screen; `at(x, y)` reads the screenshot in canvas pixels.
export function screenProblems(items, width, height, at) {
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
    // What is behind the text: the colours that cover a good share of its box and are not its ink.
    const ink = t.slice(6, 9).map((v) => Math.round(v * 255));
    const bins = new Map();
    let n = 0;
    for (let y = Math.max(0, Math.round(t[3])); y < Math.min(height, Math.round(t[3] + t[5])); ++y)
      for (let x = Math.max(0, Math.round(t[2])); x < Math.min(width, Math.round(t[2] + t[4])); ++x, ++n) {
        const c = at(x, y);
        const key = c.map((v) => v >> 3).join(',');
        const bin = bins.get(key) || { count: 0, colour: c };
        bin.count += 1;
        bins.set(key, bin);
      }
    for (const { count, colour } of bins.values()) {
      if (count < n * 0.06 || distance(colour, ink) <= 40) continue;
      const ratio = contrast(ink, colour);
      if (ratio < kContrast) problems.push(`"${t[1]}" (${ink}) on ${colour}: contrast ${ratio.toFixed(2)}`);
    }
  }
  return problems;
}
