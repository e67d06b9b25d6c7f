// Lighthouse (the version the lockfile pins) on the built site as a web server serves it, in Debian's
// Chromium, on its mobile and its desktop preset: performance at least 90 on a phone and 95 on a
// desktop, accessibility and best practices 100. A score short of that names the audits that cost it.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import lighthouse from 'lighthouse';
import desktop from 'lighthouse/core/config/desktop-config.js';
import { browsers, launch, pictures, serve, site } from './browser.mjs';

const Presets = [
    { name: 'mobile', config: undefined, performance: 90 },
    { name: 'desktop', config: desktop, performance: 95 },
];
const Metrics = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift', 'speed-index'];

const skip = !browsers.includes('chromium') && 'Lighthouse runs in Chromium only';
let server;
let chromium;
let port;
before(async () => {
    if (skip) return;
    server = await serve(site);
    chromium = await launch('chromium'); // a fresh profile, with nothing cached of the site
    port = Number(new URL(chromium.wsEndpoint()).port);
});
after(async () => {
    await chromium?.close();
    await server?.close();
});

for (const preset of Presets) {
    test(`Lighthouse, ${preset.name}: performance ${preset.performance} or more, accessibility and best practices 100`, { skip }, async () => {
        const flags = { port, output: 'json', logLevel: 'error', onlyCategories: ['performance', 'accessibility', 'best-practices'] };
        const { lhr } = await lighthouse(server.origin + '/', flags, preset.config);
        const scores = Object.fromEntries(Object.values(lhr.categories).map((c) => [c.id, Math.round(c.score * 100)]));
        const metrics = Object.fromEntries(Metrics.map((id) => [id, lhr.audits[id].displayValue]));
        mkdirSync(pictures, { recursive: true });
        writeFileSync(join(pictures, `lighthouse-${preset.name}.json`), JSON.stringify({ scores, metrics }, null, 2) + '\n');

        const short = Object.values(lhr.categories).flatMap((c) =>
            c.auditRefs
                .filter((r) => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 1)
                .map((r) => `${c.id}: ${r.id} ${lhr.audits[r.id].displayValue ?? lhr.audits[r.id].score}`),
        );
        const said = `scores ${JSON.stringify(scores)}, ${JSON.stringify(metrics)}; short of full marks: ${short.join('; ')}`;
        assert.ok(scores.performance >= preset.performance, said);
        assert.deepEqual({ accessibility: scores.accessibility, 'best-practices': scores['best-practices'] }, { accessibility: 100, 'best-practices': 100 }, said);
    });
}
