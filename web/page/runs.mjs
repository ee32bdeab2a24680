// The runs: each image through the command-line tool itself, compiled to
// WebAssembly once and instantiated afresh for each image (worker.js), as a
// process starts new, in a pool of Web Workers started when first needed and
// kept: as many images at a time as the machine has cores, from a queue. A
// worker is ended to cancel, and one ended or failed is not used again.
import { noteProgress } from './sentences.mjs';

// A worker's code is a block the page holds but never runs; the blob: URL
// works served and from file:// alike. Each is read when its first worker
// starts, not before: the workers that run the tool, and those that zip.
const workerUrls = new Map();
function workerOf(block) {
    if (!workerUrls.has(block)) {
        const code = document.getElementById(block).textContent;
        workerUrls.set(block, URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    }
    return new Worker(workerUrls.get(block));
}
export const startZipWorker = () => workerOf('zip-worker-code');

// The module is compiled once, here, and handed to every worker.
let toolModule = null;
export function compiledTool() {
    if (!toolModule) {
        const text = document.getElementById('tool-wasm').textContent.trim();
        const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
        toolModule = WebAssembly.compile(bytes);
    }
    return toolModule;
}

// A worker that runs the tool, given the module as soon as it is compiled to
// make its first instance with, before its first image comes.
function startWorker() {
    const worker = workerOf('worker-code');
    compiledTool().then((module) => worker.postMessage({ type: 'prepare', module }), () => {});
    return worker;
}

// Workers of the pool that wait for work. Starting a worker costs its code's
// parse and its engine's warm-up, tens of milliseconds, more than a run of a
// small image: each is started once and serves image after image.
const idleWorkers = [];
const takeWorker = () => idleWorkers.pop() ?? startWorker();
function giveBack(worker, idle = idleWorkers) {
    worker.onmessage = null;
    worker.onerror = null;
    idle.push(worker);
}

// The zip of a result's files, made once, when it is first asked for, by a
// zip worker kept for the next: a run gives its files as soon as they are
// cut, and most images of a collection are never downloaded one by one.
const idleZipWorkers = [];
export function zipOf(job) {
    job.zipping ??= new Promise((resolve, reject) => {
        const worker = idleZipWorkers.pop() ?? startZipWorker();
        const failed = (message) => {
            worker.terminate();
            job.zipping = null;
            reject(new Error(message));
        };
        worker.onmessage = ({ data }) => {
            if (data.type === 'zipped') {
                giveBack(worker, idleZipWorkers);
                job.zip = data.zip;
                resolve(data.zip);
            } else {
                failed(data.message);
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            failed(event.message);
        };
        worker.postMessage({ type: 'zip',
            entries: Object.fromEntries(job.files.map((file) => [file.name, file.bytes])) });
    });
    return job.zipping;
}

// Whether a chosen File still reads at both ends: one changed or removed
// since it was chosen fails, and that is then why its run failed.
async function readProblem(file) {
    try {
        await file.slice(0, 1).arrayBuffer();
        await file.slice(Math.max(0, file.size - 1)).arrayBuffer();
        return null;
    } catch (error) {
        return error;
    }
}

// The runs of `page`, shown by `view`; `finished()` is told, once a frame,
// when runs have given their files.
export function makeRuns(page, view, { finished }) {
    const queue = [];
    let running = 0;
    let generation = 0;
    const parallel = Math.max(1, navigator.hardwareConcurrency || 2);

    // The collection's status and buttons, which look at every result, once
    // a frame however many runs ended in it; at once when the last ends.
    const ended = new Set();
    let endedFrame = null;
    function showEnded() {
        cancelAnimationFrame(endedFrame);
        endedFrame = null;
        const gave = [...ended].some((job) => job.state === 'done');
        ended.clear();
        if (gave) {
            finished();
        }
        view.statusNow();
    }

    // A result's button changes from Cancel to Remove when its run ends:
    // focus that was on it stays on it.
    function finish(job, state) {
        const hadFocus = document.activeElement === job.view.button;
        job.state = state;
        job.view.item.setAttribute('aria-busy', 'false');
        view.renderJob(job);
        if (hadFocus) {
            job.view.button.focus();
        }
        ended.add(job);
        const others = running - (job.stop ? 1 : 0);
        if (others === 0 && !queue.some((each) => each.state === 'waiting')) {
            showEnded();
        } else {
            endedFrame ??= requestAnimationFrame(showEnded);
        }
    }

    // How far a run is, shown once a frame however many lines came: an image
    // with many disks sends thousands.
    function showProgress(job) {
        if (job.progressFrame) {
            return;
        }
        job.progressFrame = requestAnimationFrame(() => {
            job.progressFrame = null;
            if (job.state === 'running') {
                view.renderJob(job);
            }
        });
    }

    // The lines of the tool and the driver's notes (web/record_channel.cpp), in the
    // order they came, each note after the line it follows; the worker sends
    // them in batches.
    function takeNotes(job, notes) {
        for (const note of notes) {
            if (note.type === 'output') {
                view.logLine(job, note.stream, note.text);
            } else {
                noteProgress(job.progress, note.fact);
                view.glossLine(job, note.fact);
            }
        }
        showProgress(job);
    }

    function runJob(job) {
        return new Promise((resolve) => {
            const worker = takeWorker();
            job.state = 'running';
            job.ran = true;
            view.renderJob(job);
            // A worker that ran its image to the end serves the next one.
            const end = (reusable) => {
                if (reusable) {
                    giveBack(worker);
                } else {
                    worker.terminate();
                }
                job.stop = null;
                resolve();
            };
            job.stop = () => {
                finish(job, 'cancelled');
                end(false);
            };
            // A run that failed because the file could no longer be read
            // (changed or removed since it was chosen) says that, with the
            // user's name.
            const fail = async (error) => {
                job.failure = { key: 'sentenceFailed', error };
                const problem = await readProblem(job.file);
                if (!job.stop) {
                    return; // cancelled meanwhile
                }
                if (problem) {
                    job.failure = { key: 'sentenceNotRead', error: problem };
                }
                finish(job, 'failed');
                end(false);
            };
            worker.onmessage = async ({ data }) => {
                if (data.notes?.length > 0) {
                    takeNotes(job, data.notes);
                }
                if (data.type === 'slice') {
                    // The worker may not read this File (WebKit, page from
                    // file://): the page reads the slice the tool asks for.
                    try {
                        const bytes = await job.file.slice(data.start, data.end).arrayBuffer();
                        if (job.stop) {
                            worker.postMessage({ type: 'slice', bytes }, [bytes]);
                        }
                    } catch (error) {
                        if (job.stop) {
                            worker.postMessage({ type: 'slice', error: String(error) });
                        }
                    }
                } else if (data.type === 'done') {
                    const problem = data.status !== 0 ? await readProblem(job.file) : null;
                    if (!job.stop) {
                        return; // cancelled meanwhile
                    }
                    if (problem) {
                        job.failure = { key: 'sentenceNotRead', error: problem };
                    }
                    job.status = data.status;
                    job.files = data.files;
                    job.record = data.record;
                    finish(job, problem ? 'failed' : 'done');
                    end(true);
                } else if (data.type === 'failed') {
                    fail(data.message);
                }
            };
            worker.onerror = (event) => {
                event.preventDefault();
                fail(event.message);
            };
            compiledTool().then((module) => {
                if (job.stop) {
                    worker.postMessage({ type: 'run', module, file: job.file, size: job.size });
                }
            }, fail);
        });
    }

    function drain() {
        while (running < parallel && queue.length > 0) {
            const job = queue.shift();
            if (job.state !== 'waiting') {
                continue;
            }
            running += 1;
            runJob(job).then(() => {
                running -= 1;
                drain();
            });
        }
    }

    return {
        // How many times every run was stopped: images chosen before a stop
        // are not added after it.
        generation: () => generation,
        // Workers for `count` images about to come, started before their
        // results are added: a worker takes longer to be ready than a slice
        // of results takes to add.
        prepare(count) {
            const wanted = Math.min(parallel - running, count) - idleWorkers.length;
            for (let i = 0; i < wanted; ++i) {
                idleWorkers.push(startWorker());
            }
        },
        // Workers for `count` images about to come (the whole pool when how
        // many is not known), started a second or more before they come (the
        // pointer over where they go, a drag over the page): ready by then.
        standBy(count = parallel) {
            this.prepare(count);
        },
        // Jobs into the queue, run as soon as a worker is free.
        run(jobs) {
            queue.push(...jobs);
            drain();
        },
        cancel(job) {
            if (job.stop) {
                job.stop();
            } else if (job.state === 'waiting') {
                finish(job, 'cancelled');
            }
        },
        // Every run stopped, each result marked gone, the queue emptied.
        stopAll() {
            generation += 1;
            queue.length = 0;
            for (const job of page.jobs) {
                job.stop?.();
                job.state = 'removed';
            }
            cancelAnimationFrame(endedFrame);
            endedFrame = null;
            ended.clear();
        },
    };
}
