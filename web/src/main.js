// Starts the page: the engine, compiled once by the worker that calculates as it streams in (by the
// page itself only where no worker may start), the page's own engine made from that compilation, the
// window, and then the keys typed while all this went on. Until then the page says that it is
// starting.
import { Calculation, CalculationOnThePage } from './calculation.js';
import { compileFrom, compileFromText, createEngine, errorText } from './engine.js';
import { TForm1 } from './form.js';
import { playBack, takeHeldKeys } from './typeahead.js';
import { keepUpToDate } from './updates.js';

// The release the page's own script is named with ("?v=..."): the engine and its worker are named
// with it too, so that a cache never hands this page another release's.
const release = document.currentScript ? new URL(document.currentScript.src).search : '';
const beside = (name) => new URL(name + release, location.href).href;

// A page opened from disk may fetch nothing and start no worker from a file: it takes the engine as
// base64 and the worker's source as a text, from a script that only such a page loads.
function fromDisk() {
    return new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'meandiff-disk.js';
        script.onload = () => resolve(self.MEANDIFF_DISK);
        script.onerror = () => reject(new Error('the engine did not load'));
        document.head.appendChild(script);
    });
}

// The worker's script as a Blob, so that a worker started later (after a cancelled run) is of this
// page's release whatever the server or the cache hold by then.
const asBlob = (text) => URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));

async function engineAndCalculation() {
    let script;
    let engine;
    let later;
    if (location.protocol === 'file:') {
        const disk = await fromDisk();
        script = asBlob(disk.worker);
        engine = { text: disk.engine };
    } else {
        script = beside('worker.js');
        engine = { url: beside('meandiff-engine.wasm') };
        later = fetch(script).then((response) => (response.ok ? response.text() : Promise.reject(new Error(response.status))));
    }
    let calculation = null;
    let module;
    try {
        calculation = new Calculation(script, engine);
        module = await calculation.module;
    } catch {
        calculation = null;
        module = engine.url ? await compileFrom(engine.url) : await compileFromText(engine.text);
    }
    const onThePage = await createEngine(self.createMeandiffEngine, module);
    if (!calculation) return { engine: onThePage, calculation: new CalculationOnThePage(onThePage) };
    if (later) calculation.script = asBlob(await later);
    return { engine: onThePage, calculation };
}

async function start() {
    const { engine, calculation } = await engineAndCalculation();
    performance.mark('meandiff-engine');
    const form = new TForm1(engine, calculation);
    await calculation.ready;
    performance.mark('meandiff-worker');
    form.start();
    playBack(takeHeldKeys());
    performance.mark('meandiff-ready');
    document.documentElement.dataset.ready = 'true';
    self.meandiffForm = form; // for the page's own tests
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
