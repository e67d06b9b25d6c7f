// Runs the test in a Web Worker and ends it on request. A worker is started ahead of need, so that a
// run starts at once; one that was ended is replaced by a fresh one. Each gets the engine compiled
// already, and instantiates it as the page did.
//
// A run's request and its answer are the engines' own JSON texts (engine.js); what the worker says
// of itself is JSON too (worker.js). Where the browser lets no worker start, each run goes to the
// page's own engine, which holds the page until the run ends, so no progress shows and nothing
// cancels it.

export class Calculation {
    // script: the worker's script (a Blob of it, so that every worker is this page's release); module:
    // the compiled engine. The page sets engine to its own once it is there, for a browser that
    // allows no worker.
    constructor(script, module) {
        this.script = script;
        this.module = module;
        this.engine = null;
        this.finish = null;
        this.spawn();
    }

    // A new worker, given the engine: ready once it has instantiated it. Where none may start, ready
    // fails, and the runs go to the page's engine.
    spawn() {
        let worker;
        try {
            worker = new Worker(this.script);
        } catch (error) {
            this.worker = null;
            this.ready = Promise.reject(error);
            this.ready.catch(() => {});
            return;
        }
        this.worker = worker;
        this.ready = new Promise((resolve, reject) => {
            worker.onmessage = (event) => {
                const said = JSON.parse(event.data);
                if (said.ready) resolve();
                else if ('broken' in said) reject(new Error(said.broken));
            };
            worker.onerror = (event) => {
                event.preventDefault();
                reject(new Error(event.message || 'worker failed'));
            };
        });
        this.ready.catch(() => {}); // a run that waits for it hears why
        worker.postMessage({ module: this.module });
    }

    // One run of a request (Engine.runRequest): resolves to the engine's answer ({outcome, texts} or
    // {outcome, message}), to {outcome: 'broken', message} where a running worker failed in itself,
    // or to {outcome: 'cancelled'} once cancel() ends it. onProgress(done, toDo) hears how far its sums
    // have come.
    run(request, onProgress) {
        return new Promise((resolve) => {
            this.finish = resolve;
            // A worker that failed in itself (out of memory, say) is replaced; the run reports the
            // failure as any error is reported, and the record stays as it was.
            const broken = (message) => this.end(resolve, { outcome: 'broken', message }, true);
            this.ready.then(
                () => {
                    const worker = this.worker;
                    worker.onmessage = (event) => {
                        const said = JSON.parse(event.data);
                        if (said.progress) onProgress(said.progress.done, said.progress.toDo);
                        else if (said.answer) this.end(resolve, said.answer, false);
                        else if ('broken' in said) broken(said.broken);
                    };
                    worker.onerror = (event) => {
                        event.preventDefault();
                        broken(event.message || 'worker failed');
                    };
                    worker.postMessage(request);
                },
                // No worker started, or none got the engine going: the page's engine answers.
                () => {
                    this.finish = null;
                    resolve(JSON.parse(this.engine.exchange(request)));
                },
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
