// The Web Worker that calculates, so that the page never freezes. The page's first message hands it
// the engine, compiled already ({module}); the worker instantiates an engine of its own from it.
//
// Every later message is a run's request, the JSON text that the page's engine wrote; the worker's
// engine answers it and the answer goes back as it came, inside the worker's own words, which are
// JSON too: {"ready":true}, {"progress":{"done":N,"toDo":N}} now and then while a run's sums go on,
// {"answer":...} and {"broken":"why"}. The page ends a run by ending the worker.
import { createEngine, errorText } from './engine.js';

let progressInterval = 0; // milliseconds between two progress messages, as the form describes it
let lastProgress = 0;
const options = {
    onProgress(done, toDo) {
        const now = performance.now();
        if (now - lastProgress >= progressInterval) {
            lastProgress = now;
            postMessage(`{"progress":{"done":${done},"toDo":${toDo}}}`);
        }
    },
};

const broken = (error) => JSON.stringify({ broken: errorText(error) });

async function start({ module }) {
    // The engine's script stands before this one in the worker's source and defines the factory.
    const engine = await createEngine(self.createMeandiffEngine, module, options);
    progressInterval = engine.form().progressInterval;
    return engine;
}

let ready = null;
self.onmessage = (event) => {
    if (ready === null) {
        ready = start(event.data);
        ready.then(
            () => postMessage('{"ready":true}'),
            (error) => postMessage(broken(error)),
        );
        return;
    }
    ready.then((engine) => {
        lastProgress = performance.now();
        try {
            postMessage(`{"answer":${engine.exchange(event.data)}}`);
        } catch (error) {
            postMessage(broken(error));
        }
    }, () => {}); // the page heard why already
};
