// The Web Worker that calculates, so that the page never freezes: an engine of its own, which gets
// the page's test record, runs the test on it and hands the record back. While the run's sums go on
// it reports their progress now and then. The page ends a run by ending the worker.
import { createEngine, errorText } from './engine.js';

const ProgressInterval = 50; // milliseconds between two progress messages

let lastProgress = 0;
const options = {
    onProgress(done, toDo) {
        const now = performance.now();
        if (now - lastProgress >= ProgressInterval) {
            lastProgress = now;
            postMessage({ type: 'progress', done, toDo });
        }
    },
};

// The engine's script stands before this one in the worker's source and defines the factory.
const ready = createEngine(self.createMeandiffEngine, options);
ready.then(
    () => postMessage({ type: 'ready' }),
    (error) => postMessage({ type: 'broken', message: errorText(error) }),
);

self.onmessage = async (event) => {
    const { record, level, twoSided, sdKnown } = event.data;
    const engine = await ready;
    lastProgress = performance.now();
    try {
        engine.loadRecord(record);
        const result = engine.run(level, twoSided, sdKnown);
        postMessage({ type: 'done', ...result, record: engine.saveRecord() });
    } catch (error) {
        postMessage({ type: 'broken', message: errorText(error) });
    }
};
