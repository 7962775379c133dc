// The page's worker: reads a text (a file, a paste, the text area's content)
// in pieces through its own instance of the MAC library, so that the page
// stays responsive whatever the size. build-web puts this script behind the
// library's loader in macformatter-worker.js; the page starts it from a blob.
//
// Messages in: { type: "start", wasm, vendors (the page's table's bytes),
// opened: [{ name, bytes, registries }] }, { type: "registries", opened },
// { type: "list", job, source: Blob or string }, { type: "view", job, sort,
// descending, filter }, { type: "pseudonymise", job, source, key, keepVendor },
// { type: "readRegistry", job, file, date }, { type: "cancel", job }.
// Messages out: { type: "ready" }, { type: "progress", job, done, total },
// { type: "listed", job, found, columns, memory }, { type: "view", job, order, totals },
// { type: "pseudonymised", job, blob, replaced }, { type: "registry", job, read },
// { type: "failed", job, message }.
"use strict";

const pieceBytes = 4 << 20;
let core = null;
const cancelled = new Set();
let listing = null; // the last listing's columns, for views
const sortedOrders = new Map(); // "column descending" -> its order (Uint32Array), for the last listing

function asBlob(aSource) {
  return typeof aSource === "string" ? new Blob([aSource]) : aSource;
}

// Hands aSource to aFeed(length, last) piece by piece through the library's
// input buffer, telling the page how far it got. False when cancelled.
async function readPieces(aJob, aSource, aFeed) {
  const blob = asBlob(aSource);
  const total = blob.size;
  let done = 0;
  let lastReport = 0;
  do {
    const piece = new Uint8Array(await blob.slice(done, done + pieceBytes).arrayBuffer());
    if (cancelled.has(aJob)) return false;
    core.inputBuffer(piece.length).set(piece);
    done += piece.length;
    aFeed(piece.length, done >= total);
    const now = performance.now();
    if (now - lastReport > 50 || done >= total) {
      postMessage({ type: "progress", job: aJob, done, total });
      lastReport = now;
    }
  } while (done < total);
  return true;
}

function useOpened(aOpened) {
  core.clearOpenedRegistries();
  for (const { name, bytes, registries } of aOpened || []) {
    core.inputBuffer(bytes.length).set(bytes);
    core.addOpenedRegistry(bytes.length, name, registries.join(","));
  }
}

async function list(aJob, aSource) {
  const tally = new core.AddressTally();
  try {
    if (!(await readPieces(aJob, aSource, (length, last) => tally.feed(length, last)))) return;
    listing = tally.columns();
    sortedOrders.clear();
    // memory: the instance's memory, which grows and never shrinks: its peak.
    postMessage({ type: "listed", job: aJob, found: tally.found(), columns: listing, memory: core.HEAPU8.length });
  } finally {
    tally.delete();
  }
}

// The order of the listing's rows by one column ("found": the order of
// first appearance), ascending or descending; the order of first appearance
// breaks ties either way.
function sortedOrder(aSort, aDescending) {
  const name = `${aSort} ${aDescending}`;
  if (sortedOrders.has(name)) return sortedOrders.get(name);
  const { values, counts, vendors, vendorNames } = listing;
  const order = new Uint32Array(values.length);
  for (let i = 0; i < order.length; ++i) order[i] = i;
  const sign = aDescending ? -1 : 1;
  if (aSort === "address") {
    order.sort((a, b) => sign * (values[a] - values[b]));
  } else if (aSort === "count") {
    order.sort((a, b) => sign * (counts[a] - counts[b]) || a - b);
  } else if (aSort === "vendor") {
    const names = vendorNames.map((vendor, id) => [vendor.toLowerCase(), id])
      .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    const rank = new Uint32Array(vendorNames.length);
    names.forEach(([, id], place) => { rank[id] = place; });
    order.sort((a, b) => sign * (rank[vendors[a]] - rank[vendors[b]]) || a - b);
  } else if (aDescending) {
    order.reverse();
  }
  sortedOrders.set(name, order);
  return order;
}

// The rows in view: sorted, filtered by a text that the vendor or the kind
// contains (letter case ignored), with the totals by vendor of those rows.
function view(aJob, aSort, aDescending, aFilter) {
  if (!listing) return;
  const { vendors, kinds, counts, vendorNames, kindNames } = listing;
  let order = sortedOrder(aSort, aDescending);
  const filter = (aFilter || "").trim().toLowerCase();
  if (filter) {
    const vendorMatches = vendorNames.map((name) => name.toLowerCase().includes(filter));
    const kindMatches = kindNames.map((name) => name.toLowerCase().includes(filter));
    order = order.filter((row) => vendorMatches[vendors[row]] || kindMatches[kinds[row]]);
  } else {
    order = order.slice();
  }
  const addresses = new Float64Array(vendorNames.length);
  const occurrences = new Float64Array(vendorNames.length);
  for (const row of order) {
    addresses[vendors[row]] += 1;
    occurrences[vendors[row]] += counts[row];
  }
  const totals = [];
  for (let id = 0; id < vendorNames.length; ++id)
    if (addresses[id]) totals.push({ vendor: vendorNames[id], addresses: addresses[id], occurrences: occurrences[id] });
  totals.sort((a, b) => b.addresses - a.addresses || b.occurrences - a.occurrences || (a.vendor < b.vendor ? -1 : 1));
  postMessage({ type: "view", job: aJob, order, totals }, [order.buffer]);
}

async function pseudonymise(aJob, aSource, aKey, aKeepVendor) {
  core.useKeyFile(aKey);
  const stream = new core.PseudonymStream(aKeepVendor);
  // Each ready piece becomes a blob of its own, which the browser may keep
  // on disk: the whole text is never in memory at once.
  const parts = [];
  try {
    const whole = await readPieces(aJob, aSource, (length, last) => {
      const ready = stream.feed(length, last);
      if (ready.length) parts.push(new Blob([ready]));
    });
    if (!whole) return;
    postMessage({ type: "pseudonymised", job: aJob, blob: new Blob(parts, { type: "text/plain" }),
                  replaced: stream.replaced() });
  } finally {
    stream.delete();
  }
}

// A registry CSV file read into a vendor table (readRegistryCsv), here so
// that the page is not held while a large one is read.
async function readRegistry(aJob, aFile, aDate) {
  const bytes = new Uint8Array(await aFile.arrayBuffer());
  core.inputBuffer(bytes.length).set(bytes);
  postMessage({ type: "registry", job: aJob, read: core.readRegistryCsv(bytes.length, aDate) });
}

const steps = {
  async start(message) {
    core = await createMacCore({ wasmBinary: message.wasm });
    if (message.vendors) {
      core.inputBuffer(message.vendors.length).set(message.vendors);
      core.loadVendors(message.vendors.length);
    }
    useOpened(message.opened);
    postMessage({ type: "ready" });
  },
  registries(message) { useOpened(message.opened); },
  list(message) { return list(message.job, message.source); },
  view(message) { view(message.job, message.sort, message.descending, message.filter); },
  pseudonymise(message) {
    return pseudonymise(message.job, message.source, message.key, message.keepVendor);
  },
  readRegistry(message) { return readRegistry(message.job, message.file, message.date); },
  cancel(message) { cancelled.add(message.job); },
};

// Jobs run one after the other, in the order they came; a cancel takes
// effect between two pieces of the job it names.
let queue = Promise.resolve();
onmessage = (event) => {
  const message = event.data;
  if (message.type === "cancel") {
    steps.cancel(message);
    return;
  }
  queue = queue.then(() => steps[message.type](message)).catch((error) => {
    postMessage({ type: "failed", job: message.job, message: String(error && error.message || error) });
  }).finally(() => cancelled.delete(message.job));
};
