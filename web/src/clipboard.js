// The clipboard as the program uses it: one text put on it exactly, CR LF included.

// Puts a text on the clipboard: through the Clipboard API, or where a page has none (served over
// plain http from another machine) through the copy command. Answers whether it could.
export async function writeClipboard(text) {
    try {
        await navigator.clipboard.writeText(text);
        return true;
    } catch {
        return copyExactly(text, () => document.execCommand('copy'));
    }
}

// Runs a copy command whose clipboard gets the text itself, CR LF included, whatever is selected.
function copyExactly(text, command) {
    const put = (event) => {
        event.clipboardData.setData('text/plain', text);
        event.preventDefault();
    };
    document.addEventListener('copy', put, true);
    try {
        return command() === true;
    } catch {
        return false;
    } finally {
        document.removeEventListener('copy', put, true);
    }
}
