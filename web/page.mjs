// Writes the page from its source and the form's description (describeform's JSON, the same that the
// bridge gives the page's script): each {{name}} in the source, or {{name.key}} for a member of a
// list or an object, becomes that text of the description, escaped for HTML. So the texts a first
// paint needs without script (the inputs' "0", the choices' items, the statistic's label, the
// conclusion before any calculation) are the description's, and the sources state them once.
//
//   node web/page.mjs FORM.json INDEX.html OUT.html
import { readFileSync, writeFileSync } from 'node:fs';

const [description, source, out] = process.argv.slice(2);
const form = JSON.parse(readFileSync(description, 'utf8'));
const escaped = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

const page = readFileSync(source, 'utf8').replace(/\{\{([\w.]+)\}\}/g, (_, path) => {
    const text = path.split('.').reduce((value, key) => value?.[key], form);
    if (typeof text !== 'string') throw new Error(`${source}: the form has no text ${path}`);
    return escaped(text);
});
if (page.includes('{{')) throw new Error(`${source}: a {{ stands for no text of the form`);
writeFileSync(out, page);
