// Keeps the page for use offline and brings it the next release. Served from a web server, the page
// registers its service worker (sw.js), which keeps one release whole; a page opened from disk does
// without, as does a browser that has none.
//
// The page asks the server for a new release as it starts and each time it comes back to the front.
// Once one is in the browser whole, a small notice says so, with a button (Alt+U) that reloads into
// it at once. The button does nothing while a run goes on or a box is open, as no other control of
// the window does then. A page of the old release that did not ask (another tab) hears that the
// new release has taken over and shows the same notice.
import { boxOpen } from './dialogs.js';

const $ = (id) => document.getElementById(id);

export function keepUpToDate(form) {
    if (location.protocol === 'file:' || !('serviceWorker' in navigator)) return;
    const container = navigator.serviceWorker;
    const notice = $('UpdateNotice');
    let offered = null; // the new release's worker, or null once it has taken over
    let reloading = false;

    const offer = (worker) => {
        offered = worker;
        notice.hidden = false;
    };
    const reload = () => {
        if (notice.hidden || form.running || boxOpen() || reloading) return;
        reloading = true;
        const worker = offered;
        if (worker && worker.state === 'installed') {
            // It waits for the pages of the old release; told to, it takes over now, and this page
            // reloads into it once it has.
            worker.addEventListener('statechange', () => worker.state === 'activated' && location.reload());
            worker.postMessage('take over');
        } else {
            location.reload();
        }
    };
    $('UpdateBtn').addEventListener('click', reload);
    addEventListener('keydown', (event) => {
        if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey && event.code === 'KeyU' && !notice.hidden) {
            event.preventDefault();
            reload();
        }
    });

    // Another page took the new release: this one keeps running on its own until reloaded.
    container.addEventListener('controllerchange', () => reloading || offer(null));

    container
        .register('sw.js')
        .then((registration) => {
            // A worker installed while an older one is active is a new release; the first one to be
            // installed holds the release this page came with.
            const watch = (worker) =>
                worker.addEventListener('statechange', () => {
                    if (worker.state === 'installed' && registration.active && registration.active !== worker) offer(worker);
                });
            if (registration.waiting) offer(registration.waiting);
            if (registration.installing) watch(registration.installing);
            registration.addEventListener('updatefound', () => watch(registration.installing));
            const check = () => registration.update().catch(() => {}); // offline: another time
            check();
            document.addEventListener('visibilitychange', () => document.visibilityState === 'visible' && check());
        })
        .catch(() => {}); // where the browser cannot, the page works as before, online
}
