// Runs the test in a Web Worker and ends it on request. A worker is started ahead of need, so that a
// run starts at once; one that was ended is replaced by a fresh one.
//
// The worker's script is made from two texts that the page carries: the engine's script (with the
// WebAssembly inside) and the worker's own. A page opened from file:// may not load a worker from a
// file, but it may from a Blob.

export class Calculation {
    constructor(engineSource, workerSource) {
        const blob = new Blob([engineSource, '\n;\n', workerSource], { type: 'text/javascript' });
        this.url = URL.createObjectURL(blob);
        this.spawn();
    }

    spawn() {
        const worker = new Worker(this.url);
        this.worker = worker;
        this.ready = new Promise((resolve, reject) => {
            worker.onmessage = (event) => {
                if (event.data.type === 'ready') resolve();
                else if (event.data.type === 'broken') reject(new Error(event.data.message));
            };
            worker.onerror = (event) => {
                event.preventDefault();
                reject(new Error(event.message || 'worker failed'));
            };
        });
        this.ready.catch(() => {}); // reported when a run waits for it
    }

    // One run: resolves to {outcome, message, record}, or {outcome: 'cancelled'} once cancel() ends it.
    // onProgress(done, toDo) hears how far its sums have come.
    run(record, choices, onProgress) {
        return new Promise((resolve) => {
            this.finish = resolve;
            // A worker that failed in itself (out of memory, say) is replaced; the run reports the
            // failure as any error is reported, and the record stays as it was.
            const broken = (message) => this.end(resolve, { outcome: 'broken', message }, true);
            this.ready.then(
                () => {
                    const worker = this.worker;
                    worker.onmessage = (event) => {
                        const data = event.data;
                        if (data.type === 'progress') onProgress(data.done, data.toDo);
                        else if (data.type === 'done') this.end(resolve, data, false);
                        else if (data.type === 'broken') broken(data.message);
                    };
                    worker.onerror = (event) => {
                        event.preventDefault();
                        broken(event.message || 'worker failed');
                    };
                    worker.postMessage({ record, ...choices });
                },
                (error) => broken(error.message),
            );
        });
    }

    // Ends the running calculation at once; the record is left as it was before the run.
    cancel() {
        if (this.finish) this.end(this.finish, { outcome: 'cancelled' }, true);
    }

    // Settles the run that resolve belongs to, unless it has ended already (a late word from a
    // worker that was replaced); restart puts a fresh worker in place of the one that ran it.
    end(resolve, result, restart) {
        if (this.finish !== resolve) return;
        this.finish = null;
        if (restart) {
            this.worker.terminate();
            this.spawn();
        }
        resolve(result);
    }
}
