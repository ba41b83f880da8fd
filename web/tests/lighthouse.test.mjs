// One Lighthouse audit of the served page (mobile, simulated throttling): it completes, the page
// does not move under the player as it starts, and its accessibility scores 98 or more. Its
// timings depend on the machine's load and are figures (web/tests/lighthouse.mjs), not checks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serve } from './harness.mjs';
import { audit } from './lighthouse.mjs';

test('Lighthouse audits the page, which shifts no layout while it starts', { timeout: 240000 }, async () => {
  const server = await serve();
  try {
    const r = await audit(server.url);
    assert.equal(r.error, undefined, `the audit ran (${r.error})`);
    assert.ok(r.score >= 0 && r.score <= 100, 'a performance score was given');
    assert.ok(r.cls <= 0.01, `cumulative layout shift ${r.cls} (at most 0.01)`);
    // What Lighthouse finds of the page's accessibility does not depend on the machine's load.
    assert.ok(r.accessibility >= 98, `accessibility ${r.accessibility} (failed: ${r.accessibilityFailed.join(', ')})`);
  } finally {
    server.stop();
  }
});
