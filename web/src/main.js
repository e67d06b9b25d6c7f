// Starts the page: the engine, compiled as it streams in from its own file, on the browser's own
// threads, never the page's; the page's engine and the worker's, both instantiated from that one
// compilation; the window; and then the keys typed while all this went on. Until then the page says
// that it is starting. The window takes input as soon as the page's engine is there: a Calculate
// that comes before the worker is ready waits for it.
import { Calculation } from './calculation.js';
import { compileFrom, compileFromText, createEngine, errorText } from './engine.js';
import { TForm1 } from './form.js';
import { playBack, takeHeldKeys } from './typeahead.js';
import { keepUpToDate } from './updates.js';

// The release the page's own script is named with ("?v=..."): the engine and its worker are named
// with it too, so that a cache never hands this page another release's.
const release = document.currentScript ? new URL(document.currentScript.src).search : '';
const beside = (name) => new URL(name + release, location.href).href;

async function text(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    return response.text();
}

// The worker's source and the compiled engine. A page opened from disk may fetch nothing and start
// no worker from a file: the script at the top of the page loads both for it, the engine as base64,
// from a script that only such a page loads (self.meandiffDisk).
async function sources() {
    if (self.meandiffDisk) {
        const disk = await self.meandiffDisk;
        return Promise.all([disk.worker, compileFromText(disk.engine)]);
    }
    return Promise.all([text(beside('worker.js')), compileFrom(beside('meandiff-engine.wasm'))]);
}

async function start() {
    const [workerSource, module] = await sources();
    // Every worker from this text, so that one started after a cancelled run is of this page's
    // release whatever the server or the cache hold by then.
    const script = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    const calculation = new Calculation(script, module);
    const engine = await createEngine(self.createMeandiffEngine, module);
    calculation.engine = engine;
    performance.mark('meandiff-engine');
    const form = new TForm1(engine, calculation);
    form.start();
    playBack(takeHeldKeys());
    performance.mark('meandiff-ready');
    document.documentElement.dataset.ready = 'true';
    self.meandiffForm = form; // for the page's own tests
    calculation.ready.then(() => performance.mark('meandiff-worker'), () => {});
    keepUpToDate(form);
}

start().catch((error) => {
    takeHeldKeys();
    document.documentElement.dataset.ready = 'failed';
    const text = document.createElement('p');
    text.className = 'noscript';
    text.textContent = '計算機を起動できませんでした: ' + errorText(error);
    document.body.prepend(text);
});
