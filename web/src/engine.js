// The bridge to the engine compiled to WebAssembly. Every number text, field check, run, result text
// and report comes from there; this module only passes requests in and answers out. Both are JSON
// texts, the one form in which the engine, the page and its worker talk (web/bridge/bridge.h lists
// the requests): the page's own requests are read here, and a run's request goes to the worker as
// its text, which the worker's engine reads as this one would.

// What an error says, for a message: its message where it has one.
export const errorText = (error) => String(error && error.message ? error.message : error);

const encoder = new TextEncoder();
const decoder = new TextDecoder();

export class Engine {
    // module: an instance of the emscripten module (what createEngine resolves to).
    constructor(module) {
        this.module = module;
        // The user's decimal separator, which every request that reads or writes a number carries.
        this.separator = '.';
    }

    // One request, as its JSON text, to the answer's JSON text.
    exchange(request) {
        const m = this.module;
        const room = request.length * 3; // UTF-8 takes at most three bytes for a UTF-16 unit
        const at = m._md_request(room);
        const { written } = encoder.encodeInto(request, m.HEAPU8.subarray(at, at + room));
        const answer = m._md_call(written);
        return decoder.decode(m.HEAPU8.subarray(answer, answer + m._md_answer_size()));
    }

    call(request) {
        const answer = JSON.parse(this.exchange(JSON.stringify(request)));
        if ('error' in answer) throw new Error(answer.error);
        return answer;
    }

    // The form's one description, as the page shows it (web/bridge/bridge.h lists its parts).
    form() {
        return this.call({ call: 'form' });
    }

    // Full-width digits, signs, point and exponent letters as ASCII; the rest as typed.
    narrow(text) {
        return this.call({ call: 'narrow', text }).text;
    }

    // Pasted text as a number field takes it: the line breaks that end it dropped, the others
    // spaces, then narrowed.
    entered(text) {
        return this.call({ call: 'entered', text }).text;
    }

    // The check of an input field as the focus leaves it: {accepted} or {accepted, message, restored}.
    checkField(field, text) {
        return this.call({ call: 'checkField', field, text, separator: this.separator });
    }

    setDecimalSeparator(separator) {
        this.separator = separator;
    }

    // The request of one run of the test on this engine's inputs with the window's choices, as the
    // text that another engine (the worker's) answers: the inputs stand in it as this engine wrote
    // them, every double to its last bit.
    runRequest({ level, twoSided, sdKnown }) {
        const choices = JSON.stringify({ call: 'run', level, twoSided, sdKnown, separator: this.separator });
        return `${choices.slice(0, -1)},"inputs":${this.exchange('{"call":"inputs"}')}}`;
    }

    // The clipboard report of the texts the window shows, given by the report's item names
    // ({NSamples1: ..., Mean1: ..., Conclusion: ...}).
    report(items) {
        return this.call({ call: 'report', items }).text;
    }
}

// An engine from the script's factory (createMeandiffEngine) and the compiled WebAssembly module:
// instantiating a compiled module costs little, so only one engine of the page ever compiles.
export function createEngine(factory, module, options = {}) {
    return new Promise((resolve, reject) => {
        const instantiateWasm = (imports, receive) => {
            WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
            return {};
        };
        factory({ ...options, instantiateWasm }).then((instance) => resolve(new Engine(instance)), reject);
    });
}

// Compiles the engine's WebAssembly as it streams in from url, or whole where the server does not
// say that it is WebAssembly. Either way the browser compiles on threads of its own: the page's
// thread only gets the compiled module.
export async function compileFrom(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    try {
        return await WebAssembly.compileStreaming(response.clone());
    } catch {
        return WebAssembly.compile(await response.arrayBuffer());
    }
}

// The engine's WebAssembly from the base64 text that a page opened from disk carries.
export function compileFromText(base64) {
    const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(base64) : Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    return WebAssembly.compile(bytes);
}
