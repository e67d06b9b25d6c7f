// The bridge to the engine compiled to WebAssembly. Every number text, field check, run, result text
// and report comes from there; this module only moves texts in and out of its memory. Texts cross as
// UTF-8 with their length, so a field may hold any character, NUL included.

// What an error says, for a message: its message where it has one.
export const errorText = (error) => String(error && error.message ? error.message : error);

const encoder = new TextEncoder();
const decoder = new TextDecoder();

export class Engine {
    // module: an instance of the emscripten module (what createMeandiffEngine() resolves to).
    constructor(module) {
        this.module = module;
    }

    // Calls an exported function, each text argument passed as a pointer and a length, each number
    // as it is; returns what the function returns.
    invoke(name, ...args) {
        const m = this.module;
        const allocated = [];
        try {
            const raw = args.flatMap((arg) => {
                if (typeof arg === 'number') return [arg];
                const bytes = arg instanceof Uint8Array ? arg : encoder.encode(arg);
                const pointer = m._malloc(bytes.length + 1);
                allocated.push(pointer);
                m.HEAPU8.set(bytes, pointer);
                return [pointer, bytes.length];
            });
            return m['_' + name](...raw);
        } finally {
            allocated.forEach((pointer) => m._free(pointer));
        }
    }

    // The same for a function that answers with a text.
    call(name, ...args) {
        const answer = this.invoke(name, ...args);
        const m = this.module;
        return decoder.decode(m.HEAPU8.subarray(answer, answer + m._md_answer_size()));
    }

    // Full-width digits, signs, point and exponent letters as ASCII; the rest as typed.
    narrow(text) {
        return this.call('md_narrow', text);
    }

    // Pasted text as a number field takes it: the line breaks that end it dropped, the others
    // spaces, then narrowed.
    entered(text) {
        return this.call('md_entered', text);
    }

    // The check of an input field as the focus leaves it: {accepted} or {accepted, message, restored}.
    checkField(field, text) {
        return JSON.parse(this.call('md_check_field', field, text));
    }

    setDecimalSeparator(separator) {
        this.invoke('md_set_decimal_separator', separator);
    }

    // The test record as an opaque text, exact to the last bit, for another instance of the engine.
    saveRecord() {
        return this.call('md_save_record');
    }

    loadRecord(text) {
        if (!this.invoke('md_load_record', text)) throw new Error('record not readable');
    }

    // One run on the record: {outcome: 'completed' | 'guard' | 'failed', message}.
    run(level, twoSided, sdKnown) {
        return JSON.parse(this.call('md_run', level, twoSided ? 1 : 0, sdKnown ? 1 : 0));
    }

    // The texts of the record's completed test; null where a control keeps its text.
    resultTexts() {
        return JSON.parse(this.call('md_result_texts'));
    }

    // The clipboard report of the texts the window shows, given by the report's item names
    // ({NSamples1: ..., Mean1: ..., Conclusion: ...}).
    report(items) {
        const parts = Object.entries(items).flatMap(([name, text]) => [encoder.encode(name), encoder.encode(text)]);
        const buffer = new Uint8Array(parts.reduce((n, p) => n + 4 + p.length, 0));
        const view = new DataView(buffer.buffer);
        let at = 0;
        for (const part of parts) {
            view.setUint32(at, part.length, true);
            buffer.set(part, at + 4);
            at += 4 + part.length;
        }
        return this.call('md_report', buffer);
    }
}

// Instantiates the engine from the factory that the engine's script defines.
export async function createEngine(factory, options = {}) {
    return new Engine(await factory(options));
}
