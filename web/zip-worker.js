// The worker that zips, one image's files or the collection's: the zip
// library (fflate) comes before this text in the same blob. The workers that
// run the tool do without it, as making its tables costs each of them tens of
// milliseconds when it starts, and most collections are never zipped.
/* global fflate */
onmessage = ({ data }) => {
    try {
        const zip = fflate.zipSync(data.entries);
        postMessage({ type: 'zipped', zip }, [zip.buffer]);
    } catch (error) {
        postMessage({ type: 'failed', message: String(error) });
    }
};
