// Measures the web edition, for the record rather than as a test: its size, the time from opening
// the page to ready (from disk and served), a whole calculation in the page, and the engine's own
// time under Node against the native build's on the same table, the two interleaved so that the
// machine's load touches both.
//
//   node web/test/measure.mjs
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { browsers, launch, nativeTable, openCalculator, serve, site, wasmTable } from './browser.mjs';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

console.log(`load average ${loadavg().map((x) => x.toFixed(2)).join(' ')} on ${cpus().length} cores`);

const files = readdirSync(site).map((f) => [f, statSync(join(site, f)).size]);
const total = files.reduce((n, [, size]) => n + size, 0);
console.log(`size: ${total} bytes in all (${files.map(([f, s]) => `${f} ${s}`).join(', ')})`);

// The time to ready in each browser, from disk and from a web server on this machine.
const server = await serve(site);
for (const kind of browsers) {
    const browser = await launch(kind);
    for (const [where, url] of [
        ['from disk', undefined],
        ['served', server.origin + '/'],
    ]) {
        const ready = [];
        const steps = { parsed: [], engine: [], worker: [] };
        for (let i = 0; i < 10; i++) {
            const page = await openCalculator(browser, { url });
            // The window takes input once the page's engine is there; the worker may come a little later.
            await page.waitForFunction(() => performance.getEntriesByName('meandiff-worker').length > 0);
            const t = await page.evaluate(() => ({
                parsed: performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
                engine: performance.getEntriesByName('meandiff-engine')[0].startTime,
                worker: performance.getEntriesByName('meandiff-worker')[0].startTime,
                ready: performance.getEntriesByName('meandiff-ready')[0].startTime,
            }));
            ready.push(t.ready);
            for (const step of Object.keys(steps)) steps[step].push(t[step]);
            await page.close();
        }
        console.log(`${kind}, ${where}, ready after opening: median ${ms(median(ready))}, slowest ${ms(Math.max(...ready))} (10 loads);`,
            `medians: page parsed ${ms(median(steps.parsed))}, engine on the page ${ms(median(steps.engine))},`,
            `worker ready ${ms(median(steps.worker))}`);
    }
    await browser.close();
}
await server.close();

const browser = await launch();
// A whole calculation in the page: from the command to the texts on screen, worker included.
const page = await openCalculator(browser);
for (const [name, inputs] of [
    ['pooled example', ['9', '48', '6', '11', '41', '5']],
    ['sizes 10^6', ['1000000', '1', '1', '1000000', '1.001', '1.1']],
]) {
    const times = await page.evaluate(async (inputs) => {
        const form = self.meandiffForm;
        ['NSamples1', 'Mean1Edit', 'Sd1Edit', 'NSamples2', 'Mean2Edit', 'Sd2Edit'].forEach((id, i) => {
            form[id].value = inputs[i];
            form.engine.checkField(id, inputs[i]);
        });
        const times = [];
        for (let i = 0; i < 7; i++) {
            form.ProbTEdit.value = '';
            const start = performance.now();
            await form.Calculate();
            times.push(performance.now() - start);
        }
        return times;
    }, inputs);
    console.log(`page, ${name}: median ${ms(median(times))} per Calculate (7 runs)`);
}
await browser.close();

// The engine alone: the same table natively and in WebAssembly under Node, alternately.
const dir = mkdtempSync(join(tmpdir(), 'meandiff-measure-'));
for (const [name, row, count] of [
    ['worked examples', ['9', '48', '6', '11', '41', '5'], 3000],
    ['sizes 10^6', ['1000000', '1', '1', '1000000', '1.001', '1.1'], 3],
]) {
    const table = join(dir, 'rows.tsv');
    writeFileSync(table, `run\t${row.join('\t')}\t0.05\t2\t0\n`.repeat(count));
    const times = { native: [], wasm: [] };
    for (let i = 0; i < 3; i++) {
        for (const [kind, command, args] of [
            ['native', nativeTable, [table]],
            ['wasm', process.execPath, [wasmTable, table]],
        ]) {
            const start = performance.now();
            const out = spawnSync(command, args, { maxBuffer: 1 << 30 });
            if (out.status !== 0) throw new Error(`${kind} failed`);
            times[kind].push(performance.now() - start);
        }
    }
    const n = median(times.native);
    const w = median(times.wasm);
    console.log(`engine, ${name} x${count}: native ${ms(n)}, WebAssembly ${ms(w)} (x${(w / n).toFixed(1)}), medians of 3`);
}
console.log(`load average ${loadavg().map((x) => x.toFixed(2)).join(' ')}`);
