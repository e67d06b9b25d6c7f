// Makes the web edition's help page from the help document: the same text, with a viewport and the
// page's fonts in a readable column on a phone, the program's icon, and Esc closing the window as
// it closes the desktop's help viewer (Ctrl+W closes a browser's window anyway; the page opened
// this window, so the window may close itself). A phone has neither Esc nor a history to go back
// through in a window of its own: a link at the top and at the end goes back to the calculator,
// closing the help's window where the calculator opened it, and opening the calculator otherwise.
//
//   node web/help.mjs HELP.html OUT.html
import { readFileSync, writeFileSync } from 'node:fs';

const [source, out] = process.argv.slice(2);
const head = [
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    '<link rel="icon" href="meandiff-32.png">',
    '<link rel="stylesheet" href="help.css">',
].join('\n');
const back = '<p class="back"><a href="index.html"><span aria-hidden="true">←</span> 計算機に戻る</a></p>';
const script = [
    '<script>',
    'addEventListener("keydown", (e) => { if (e.key === "Escape") window.close(); });',
    'for (const link of document.querySelectorAll(".back a")) {',
    '    link.addEventListener("click", (e) => { if (window.opener && !window.opener.closed) { e.preventDefault(); window.close(); } });',
    '}',
    '</script>',
].join('\n');

let text = readFileSync(source, 'utf8');
const put = (marker, addition, before) => {
    if (!text.includes(marker)) throw new Error(`${source}: no ${marker}`);
    text = text.replace(marker, before ? `${addition}\n${marker}` : `${marker}\n${addition}`);
};
put('<meta charset="utf-8">', head, false);
put('<body>', back, false);
put('</body>', `${back}\n${script}`, true);
writeFileSync(out, text);
