// Puts the page's one script together: the engine's script and the worker's, each as a text the page
// starts from, then the page's own code.
//
//   node web/assemble.mjs ENGINE.js WORKER.js APP.js OUT.js
import { readFileSync, writeFileSync } from 'node:fs';

const [engine, worker, app, out] = process.argv.slice(2);
const text = (path) => JSON.stringify(readFileSync(path, 'utf8'));
writeFileSync(
    out,
    `"use strict";self.MEANDIFF_SOURCES={engine:${text(engine)},worker:${text(worker)}};\n` + readFileSync(app, 'utf8'),
);
