// The whole collection: the zip of everything, everything saved into a
// folder, one result removed, every result cleared.
import { element } from './view.mjs';
import { startZipWorker } from './runs.mjs';

// What Clear gives a zip being made, so that it is dropped without a word.
const CLEARED = new Error('cleared');
const ALL_ZIP = 'd88cut.zip';

// Writes one image's folder; the folders above it are made as needed.
async function saveFolder(target, { name, files }) {
    let dir = target;
    for (const part of name.split('/')) {
        dir = await dir.getDirectoryHandle(part, { create: true });
    }
    for (const file of files) {
        const handle = await dir.getFileHandle(file.name, { create: true });
        const writable = await handle.createWritable();
        await writable.write(file.bytes);
        await writable.close();
    }
}

// The collection of `page`, shown by `view` and run by `runs`; `picker` is
// where the focus goes when nothing is left.
export function makeCollection(page, view, runs, picker) {
    let allUrl = null;
    // Clear ends the zip being made: a zip of results that are gone is never
    // offered.
    let zipping = null;

    function zipAll(entries) {
        const worker = startZipWorker();
        const run = { worker };
        zipping = run;
        return new Promise((resolve, reject) => {
            run.reject = reject;
            worker.onmessage = ({ data }) => (data.type === 'zipped' ? resolve(data.zip)
                : reject(new Error(data.message)));
            worker.onerror = (event) => {
                event.preventDefault();
                reject(new Error(event.message));
            };
            worker.postMessage({ type: 'zip', entries });
        }).finally(() => {
            worker.terminate();
            if (zipping === run) {
                zipping = null;
            }
        });
    }

    async function downloadAll() {
        const { t } = page.words;
        const entries = {};
        for (const { name, files } of view.folders()) {
            for (const file of files) {
                entries[`${name}/${file.name}`] = file.bytes.slice();
            }
        }
        view.announce(t('statusZipping'), { now: true });
        let zip;
        try {
            zip = await zipAll(entries);
        } catch (error) {
            if (error !== CLEARED) {
                view.announce(page.words.t('statusZipFailed',
                    { reason: page.words.reasonText(error) }), { now: true });
            }
            return;
        }
        if (allUrl) {
            URL.revokeObjectURL(allUrl);
        }
        allUrl = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
        const link = element('a', { href: allUrl, download: ALL_ZIP });
        link.hidden = true;
        document.body.append(link);
        link.click();
        link.remove();
        view.announce(page.words.t('statusZipped', { name: ALL_ZIP,
            size: page.words.byteCount(zip.length) }), { now: true });
    }

    // Every image's folder that can be written is written; those that cannot
    // are named, with the reason, after the others.
    async function saveAll() {
        let target;
        try {
            target = await window.showDirectoryPicker({ mode: 'readwrite' });
        } catch {
            return; // the user closed the picker
        }
        view.announce(page.words.t('statusSaving', { folder: target.name }), { now: true });
        let saved = 0;
        const failed = [];
        for (const folder of view.folders()) {
            try {
                await saveFolder(target, folder);
                saved += 1;
            } catch (error) {
                // A name the folder refuses comes as a TypeError.
                const reason = error?.name === 'TypeError' ? page.words.t('reasonBadName')
                    : page.words.reasonText(error);
                failed.push(page.words.t('savedFailure', { name: folder.job.path, reason }));
            }
        }
        const { t, list } = page.words;
        const said = t('statusSaved', { count: saved, folder: target.name });
        view.announce(failed.length === 0 ? said : `${said} ${t('statusSaveFailed',
            { count: failed.length, failures: list(failed) })}`, { now: true });
    }

    // Removes a result and its downloads; focus goes to the next result's
    // button, or the one before, or the picker.
    function remove(job) {
        const { jobs } = page;
        const at = jobs.indexOf(job);
        if (at < 0) {
            return;
        }
        if (job.stop) {
            job.stop();
        }
        jobs.splice(at, 1);
        job.state = 'removed';
        view.forget(job);
        for (const url of job.urls) {
            URL.revokeObjectURL(url);
        }
        job.view.item.remove();
        const next = jobs[at] ?? jobs[at - 1];
        (next ? next.view.button : picker).focus();
        view.updateActions();
        view.announce(page.words.t('statusRemoved', { name: job.path }), { now: true });
    }

    // Stops every run, empties the results and releases every download's memory.
    function clear() {
        runs.stopAll();
        for (const job of page.jobs) {
            for (const url of job.urls) {
                URL.revokeObjectURL(url);
            }
        }
        page.jobs.length = 0;
        zipping?.reject(CLEARED);
        if (allUrl) {
            URL.revokeObjectURL(allUrl);
            allUrl = null;
        }
        view.clearResults();
        view.updateActions();
        view.announce(page.words.t('statusCleared'), { now: true });
        picker.focus();
    }

    document.getElementById('download-all').addEventListener('click', downloadAll);
    document.getElementById('save-all').addEventListener('click', saveAll);
    document.getElementById('clear').addEventListener('click', clear);
    return { remove };
}
