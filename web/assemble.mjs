// Puts the page's scripts together from the engine's script (the emscripten module that instantiates
// the engine), its WebAssembly and the two bundles of the page's own code:
//   meandiff.js           the engine's script, then the page's code;
//   worker.js             the engine's script, then the worker's code;
//   meandiff-engine.wasm  the engine, which the worker compiles as it streams in;
//   meandiff-disk.js      for a page opened from disk, which may fetch nothing and start no worker
//                         from a file: the engine as base64 and worker.js as a text. No page served
//                         from a web server loads it.
//
//   node web/assemble.mjs ENGINE.js ENGINE.wasm APP.js WORKER.js OUTDIR
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [engine, wasm, app, worker, out] = process.argv.slice(2);
const script = readFileSync(engine, 'utf8');
const workerScript = `${script}\n${readFileSync(worker, 'utf8')}`;
writeFileSync(join(out, 'meandiff.js'), `${script}\n${readFileSync(app, 'utf8')}`);
writeFileSync(join(out, 'worker.js'), workerScript);
writeFileSync(join(out, 'meandiff-engine.wasm'), readFileSync(wasm));
const disk = { engine: readFileSync(wasm).toString('base64'), worker: workerScript };
writeFileSync(join(out, 'meandiff-disk.js'), `"use strict";self.MEANDIFF_DISK=${JSON.stringify(disk)};\n`);
