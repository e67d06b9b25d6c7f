// Starts the page: the engine on the page itself (for the field checks and the texts) and one in a
// Web Worker (for Calculate), both from the engine's script, which the page carries as a text so that
// it starts alike from file:// and from any web server, without a request to anyone.
import { Calculation } from './calculation.js';
import { createEngine, errorText } from './engine.js';
import { TForm1 } from './form.js';

// Served from a web server, the page keeps itself for use offline (a page opened from disk has it
// already); where the browser cannot, it works as before, online.
function keepForOffline() {
    if (location.protocol === 'file:' || !('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch(() => {});
}

function loadEngineFactory(source) {
    return new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
        script.onload = () => resolve(self.createMeandiffEngine);
        script.onerror = () => reject(new Error('the engine did not load'));
        document.head.appendChild(script);
    });
}

async function start() {
    const sources = self.MEANDIFF_SOURCES;
    const calculation = new Calculation(sources.engine, sources.worker);
    const engine = await createEngine(await loadEngineFactory(sources.engine));
    performance.mark('meandiff-engine');
    const form = new TForm1(engine, calculation);
    await calculation.ready;
    performance.mark('meandiff-worker');
    form.start();
    performance.mark('meandiff-ready');
    document.documentElement.dataset.ready = 'true';
    self.meandiffForm = form; // for the page's own tests
    keepForOffline();
}

start().catch((error) => {
    document.documentElement.dataset.ready = 'failed';
    const text = document.createElement('p');
    text.className = 'noscript';
    text.textContent = '計算機を起動できませんでした: ' + errorText(error);
    document.body.prepend(text);
});
