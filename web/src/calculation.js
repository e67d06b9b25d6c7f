// Runs the test in a Web Worker and ends it on request. A worker is started ahead of need, so that a
// run starts at once; one that was ended is replaced by a fresh one, which gets the engine compiled
// already. The first worker compiles the engine, and the page's own engine is made from its module.
//
// A run's request and its answer are the engines' own JSON texts (engine.js); what the worker says
// of itself is JSON too (worker.js).

export class Calculation {
    // script: the worker's script (worker.js beside the page, or a Blob of its source where the page
    // was opened from disk); engine: where the first worker finds the engine ({url} or {text}).
    constructor(script, engine) {
        this.script = script;
        this.finish = null;
        // The compiled engine, from the first worker; a worker that cannot start rejects it.
        this.module = new Promise((resolve, reject) => {
            this.haveModule = resolve;
            this.noModule = reject;
        });
        this.module.catch(() => {}); // the page asks for it, and hears why
        this.spawn(engine);
    }

    // A new worker, told where its engine is: ready once it has it.
    spawn(engine) {
        const worker = new Worker(this.script);
        this.worker = worker;
        this.ready = new Promise((resolve, reject) => {
            worker.onmessage = (event) => {
                if (typeof event.data !== 'string') {
                    this.compiled = event.data.module;
                    this.haveModule(this.compiled);
                    return;
                }
                const said = JSON.parse(event.data);
                if (said.ready) resolve();
                else if ('broken' in said) reject(new Error(said.broken));
            };
            worker.onerror = (event) => {
                event.preventDefault();
                reject(new Error(event.message || 'worker failed'));
            };
        });
        this.ready.catch((error) => this.noModule(error)); // a run that waits for it reports it too
        worker.postMessage(engine);
    }

    // One run of a request (Engine.runRequest): resolves to the engine's answer ({outcome, texts} or
    // {outcome, message}), to {outcome: 'broken', message} where the worker failed in itself, or to
    // {outcome: 'cancelled'} once cancel() ends it. onProgress(done, toDo) hears how far its sums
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
            this.spawn({ module: this.compiled });
        }
        resolve(result);
    }
}

// Where the browser allows no worker: each run on the page's own engine, which holds the page until
// the run ends, so no progress shows and nothing cancels it.
export class CalculationOnThePage {
    constructor(engine) {
        this.engine = engine;
        this.ready = Promise.resolve();
    }

    run(request) {
        return Promise.resolve(JSON.parse(this.engine.exchange(request)));
    }

    cancel() {}
}
