// The engine's table of texts and calculations, and streams of generated calculations and number
// texts, through the WebAssembly engine under Node: every text must be the native build's, byte for
// byte.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { nativeTable, wasmTable } from './browser.mjs';

const table = join(dirname(fileURLToPath(import.meta.url)), 'engine-table.tsv');
const generated = process.env.MEANDIFF_TABLE_CASES || '3000';

function run(command, args) {
    const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
    assert.equal(result.status, 0, `${command} failed: ${result.stderr}`);
    return result.stdout;
}

test('the WebAssembly engine writes the native texts for the table and the generated rows', () => {
    const rows = ['table', table, 'random', '20', generated, 'numbers', '20', generated];
    const native = run(nativeTable, rows);
    const wasm = run(process.execPath, [wasmTable, ...rows]);
    const nativeLines = native.split('\n');
    const wasmLines = wasm.split('\n');
    const first = nativeLines.findIndex((line, i) => line !== wasmLines[i]);
    assert.equal(first, -1, `line ${first + 1} differs:\nnative: ${nativeLines[first]}\nwasm:   ${wasmLines[first]}`);
    assert.equal(wasmLines.length, nativeLines.length);
    // The table's own anchors, so that two builds that agree on something wrong do not pass.
    assert.match(native, /\treport=.*ｔ値\\t2\.84869369397304\\r\\n確率\\t0\.0106616676096133\\r\\n自由度\\t18\\r\\n/);
    assert.match(native, /^real\t0\.66666666666666666666666667\t=>\t0\.666666666666667\t3ffe:aaaaaaaaaaaaaaab$/m);
});
