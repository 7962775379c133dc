// The page's log section: a text (an opened or dropped file, a paste, what
// is typed in the text area) searched for addresses by the worker
// (worker.js) in pieces, the distinct addresses listed with only the rows
// in view in the document, sorted and filtered by the worker, totals by
// vendor, and the text's pseudonymised download, also made by the worker.
"use strict";

globalThis.macLogs = (() => {
  // A paste larger than this is not put into the text area (whose drawing
  // alone would hold the page for seconds) but read like a file.
  const textAreaLimit = 1 << 20;
  // A listing taller than this many pixels is scrolled through in
  // proportion: browsers lay out no element of tens of millions of pixels.
  const tallestBody = 4_000_000;
  const overscanRows = 6;

  function megabytes(aBytes) {
    return aBytes >= 1e6 ? `${(aBytes / 1e6).toLocaleString("en", { maximumFractionDigits: 1 })} MB`
                         : `${Math.ceil(aBytes / 1e3).toLocaleString("en")} kB`;
  }

  // A long text as a blob, made a few megabytes at a time between which
  // the page stays free (the browser encodes a blob's text at once); no
  // piece ends inside a surrogate pair.
  async function blobOfText(aText) {
    const pieceChars = 2 << 20;
    const parts = [];
    for (let at = 0; at < aText.length;) {
      let end = Math.min(at + pieceChars, aText.length);
      const last = aText.charCodeAt(end - 1);
      if (end < aText.length && last >= 0xd800 && last <= 0xdbff) --end;
      parts.push(new Blob([aText.slice(at, end)]));
      at = end;
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    return new Blob(parts);
  }

  function download(aBlob, aName) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(aBlob);
    link.download = aName;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
  }

  // "access.log" -> "access.pseudonymised.log"
  function pseudonymisedName(aName) {
    if (!aName) return "pseudonymised.txt";
    const dot = aName.lastIndexOf(".");
    return dot > 0 ? `${aName.slice(0, dot)}.pseudonymised${aName.slice(dot)}` : `${aName}.pseudonymised`;
  }

  // aCore: the page's instance of the library; aWorker: the worker, started.
  function create(aCore, aWorker) {
    const $ = (id) => document.getElementById(id);
    const logText = $("logText");
    const logFormat = $("logFormat");
    const filterField = $("logFilter");
    const summary = $("logSummary");
    const sourceNote = $("logSource");
    const progress = $("logProgress");
    const progressBar = $("logProgressBar");
    const progressText = $("logProgressText");
    const table = $("logAddresses");
    const head = table.querySelector(".listing-head");
    const body = table.querySelector(".listing-body");
    const totalsBox = $("totals");

    aCore.formatNames().forEach((name, number) => logFormat.add(new Option(name, String(number))));

    // ---- The worker's jobs: one listing at a time, a newer one cancels the older.
    let nextJob = 1;
    const waiting = new Map(); // job -> { resolve, reject, onProgress }
    aWorker.addEventListener("message", (event) => {
      const message = event.data;
      const job = waiting.get(message.job);
      if (!job) return;
      if (message.type === "progress") {
        job.onProgress?.(message.done, message.total);
        return;
      }
      waiting.delete(message.job);
      if (message.type === "failed") job.reject(new Error(message.message));
      else job.resolve(message);
    });
    function run(aMessage, aOnProgress) {
      const job = nextJob++;
      const done = new Promise((resolve, reject) => waiting.set(job, { resolve, reject, onProgress: aOnProgress }));
      aWorker.postMessage({ ...aMessage, job });
      return { job, done };
    }
    function cancel(aJob) {
      if (!waiting.has(aJob)) return;
      aWorker.postMessage({ type: "cancel", job: aJob });
      waiting.get(aJob).resolve(null);
      waiting.delete(aJob);
    }

    // ---- What is listed: { kind: "file" | "paste" | "text", name, blob } or
    // the text area's text (kind "text", with crlf when its text came from a
    // paste whose lines end in CR LF, which a text area keeps as LF only).
    let source = { kind: "text" };
    let pasted = null; // the raw text of the last paste into the text area, until its input event
    let textCrLf = false;

    function sourceData() {
      if (source.kind !== "text") return source.blob;
      if (source.raw !== undefined) return source.raw;
      return textCrLf ? logText.value.replace(/\n/g, "\r\n") : logText.value;
    }

    function sourceSize(aData) {
      return typeof aData === "string" ? aData.length : aData.size;
    }

    // ---- The listing
    let listingJob = 0;
    let columns = null; // from the worker: values, counts, vendors, kinds, vendorNames, kindNames
    let found = 0;
    let order = new Uint32Array(0);
    let sort = "found";
    let descending = false;
    let startedAt = 0;

    // The jobs whose progress is shown (a listing, a download): Cancel ends them.
    const shownJobs = new Set();
    function showProgress(aDone, aTotal) {
      progress.hidden = false;
      progressBar.value = aTotal ? aDone / aTotal : 1;
      progressText.textContent = `${Math.floor((100 * aDone) / Math.max(aTotal, 1))} % of ${megabytes(aTotal)}`;
    }

    async function list() {
      cancel(listingJob);
      const data = sourceData();
      if (!data || sourceSize(data) === 0) {
        listingJob = 0;
        showListing(null, 0);
        progress.hidden = true;
        return;
      }
      startedAt = performance.now();
      const size = sourceSize(data);
      const large = size > 2e6;
      if (large) showProgress(0, size);
      const { job, done } = run({ type: "list", source: data }, large ? showProgress : null);
      listingJob = job;
      if (large) shownJobs.add(job);
      let result = null;
      try {
        result = await done;
      } catch (error) {
        // A file changed or removed since it was chosen: said, the listing before kept.
        progress.hidden = true;
        sourceNote.textContent = `The text could not be read: ${error.message}`;
      }
      shownJobs.delete(job);
      if (!result || job !== listingJob) return;
      progress.hidden = true;
      showListing(result.columns, result.found);
      document.documentElement.dataset.listedMs = String(performance.now() - startedAt);
      document.documentElement.dataset.workerMemory = String(result.memory);
    }

    function showListing(aColumns, aFound) {
      columns = aColumns;
      found = aFound;
      order = new Uint32Array(0);
      table.scrollTop = 0;
      requestView();
    }

    let viewJob = 0;
    // aFromTop: a new sort or filter, shown from its first row.
    async function requestView(aFromTop = false) {
      if (!columns) {
        order = new Uint32Array(0);
        totalsBox.hidden = true;
        render();
        summary.textContent = "";
        return;
      }
      cancel(viewJob);
      const { job, done } = run({ type: "view", sort, descending, filter: filterField.value });
      viewJob = job;
      const result = await done;
      if (!result || job !== viewJob) return;
      order = result.order;
      if (aFromTop) table.scrollTop = 0;
      showTotals(result.totals);
      render();
      const distinct = columns.values.length;
      summary.textContent = `${found.toLocaleString("en")} addresses found, ${distinct.toLocaleString("en")} distinct` +
        (filterField.value.trim() ? `, ${order.length.toLocaleString("en")} shown` : "");
      document.documentElement.dataset.listed = String(Number(document.documentElement.dataset.listed || 0) + 1);
    }

    function showTotals(aTotals) {
      const rows = totalsBox.querySelector("tbody");
      const shown = aTotals.slice(0, 25);
      rows.replaceChildren(...shown.map(({ vendor, addresses, occurrences }) => {
        const row = document.createElement("tr");
        const name = row.insertCell();
        const button = document.createElement("button");
        button.type = "button";
        button.className = "link";
        button.textContent = vendor;
        button.title = `Show only ${vendor}`;
        button.addEventListener("click", () => {
          filterField.value = vendor;
          requestView(true);
        });
        name.append(button);
        for (const value of [addresses, occurrences]) {
          const cell = row.insertCell();
          cell.className = "number";
          cell.textContent = value.toLocaleString("en");
        }
        return row;
      }));
      if (aTotals.length > shown.length) {
        const row = rows.insertRow();
        const cell = row.insertCell();
        cell.colSpan = 3;
        cell.className = "note";
        cell.textContent = `and ${(aTotals.length - shown.length).toLocaleString("en")} vendors more`;
      }
      totalsBox.hidden = aTotals.length === 0;
    }

    // Only the rows in view (and a few around them) are in the document;
    // the body is as tall as all rows would be, up to tallestBody.
    const pool = [];
    function rowElement(aIndex) {
      if (!pool[aIndex]) {
        const row = document.createElement("div");
        row.setAttribute("role", "row");
        row.className = "listing-row";
        for (const name of ["col-address", "col-count", "col-vendor", "col-kind"]) {
          const cell = document.createElement("div");
          cell.setAttribute("role", "cell");
          cell.className = name;
          row.append(cell);
        }
        const block = document.createElement("span");
        block.className = "block";
        row.children[2].append(document.createElement("span"), block);
        pool[aIndex] = row;
      }
      return pool[aIndex];
    }

    function render() {
      const count = order.length;
      table.setAttribute("aria-rowcount", String(count + 1));
      const rowHeight = parseFloat(getComputedStyle(body).getPropertyValue("--row-height")) || 40;
      const totalHeight = count * rowHeight;
      const height = Math.min(totalHeight, tallestBody);
      body.style.height = `${height}px`;
      const viewHeight = Math.max(table.clientHeight - head.offsetHeight, rowHeight);
      const scrolled = Math.min(table.scrollTop, Math.max(0, height - viewHeight));
      const inView = Math.ceil(viewHeight / rowHeight) + 1;
      let first;
      let topOf;
      if (totalHeight <= tallestBody) {
        first = Math.floor(scrolled / rowHeight);
        topOf = (i) => i * rowHeight;
      } else {
        const ratio = scrolled / Math.max(1, height - viewHeight);
        const top = Math.round(ratio * Math.max(0, count - inView));
        first = top;
        topOf = (i) => scrolled + (i - top) * rowHeight;
      }
      const from = Math.max(0, first - overscanRows);
      const to = Math.min(count, first + inView + overscanRows);
      const format = Number(logFormat.value);
      const rows = [];
      for (let i = from; i < to; ++i) {
        const row = rowElement(i - from);
        const at = order[i];
        const value = columns.values[at];
        const facts = aCore.describeValue(value);
        row.setAttribute("aria-rowindex", String(i + 2));
        row.style.transform = `translateY(${topOf(i)}px)`;
        row.children[0].textContent = aCore.formatValue(value, format);
        row.children[1].textContent = columns.counts[at].toLocaleString("en");
        const [organisation, block] = row.children[2].children;
        organisation.textContent = columns.vendorNames[columns.vendors[at]];
        block.textContent = facts.block ? ` (${facts.block})` : "";
        row.children[2].title = row.children[2].textContent;
        row.children[3].textContent = columns.kindNames[columns.kinds[at]];
        row.children[3].title = row.children[3].textContent;
        rows.push(row);
      }
      body.replaceChildren(...rows);
    }
    let renderQueued = false;
    table.addEventListener("scroll", () => {
      if (renderQueued) return;
      renderQueued = true;
      requestAnimationFrame(() => {
        renderQueued = false;
        render();
      });
    }, { passive: true });
    new ResizeObserver(() => render()).observe(table);

    // A column's first click sorts it ascending (the count descending: the
    // most frequent first), the next click turns it round.
    for (const button of head.querySelectorAll("button[data-sort]")) {
      button.addEventListener("click", () => {
        const chosen = button.dataset.sort;
        descending = sort === chosen ? !descending : chosen === "count";
        sort = chosen;
        for (const other of head.querySelectorAll("button[data-sort]")) {
          other.parentElement.setAttribute("aria-sort",
            other.dataset.sort !== sort ? "none" : descending ? "descending" : "ascending");
        }
        requestView(true);
      });
    }
    logFormat.addEventListener("change", render);
    let filterTimer = 0;
    filterField.addEventListener("input", () => {
      clearTimeout(filterTimer);
      filterTimer = setTimeout(() => requestView(true), 150);
    });

    // ---- Where the text comes from
    function useSource(aSource, aNote) {
      source = aSource;
      sourceNote.textContent = aNote || "";
      list();
    }

    function openFile(aFile) {
      logText.value = "";
      pasted = null;
      useSource({ kind: "file", name: aFile.name, blob: aFile },
                `Listing ${aFile.name}, ${megabytes(aFile.size)}. Typing below lists that text instead.`);
    }

    $("log-file").addEventListener("change", (event) => {
      const file = event.target.files[0];
      if (file) openFile(file);
      event.target.value = "";
    });

    logText.addEventListener("paste", (event) => {
      const raw = event.clipboardData?.getData("text/plain") ?? "";
      const replacesAll = logText.selectionStart === 0 && logText.selectionEnd === logText.value.length;
      if (raw.length > textAreaLimit) {
        // Read like a file, exactly as pasted; the text area stays free.
        event.preventDefault();
        logText.value = "";
        pasted = null;
        sourceNote.textContent = `Reading the pasted text, ${megabytes(raw.length)} …`;
        blobOfText(raw).then((blob) => useSource({ kind: "paste", name: "", blob },
          `Listing the pasted text, ${megabytes(blob.size)} (too large to show here).`));
        return;
      }
      pasted = replacesAll ? raw : null;
      if (raw.includes("\r\n")) textCrLf = true;
    });

    let typingTimer = 0;
    logText.addEventListener("input", (event) => {
      if (event.inputType === "insertFromPaste" && pasted !== null) {
        // The paste's own text, line breaks as they were.
        source = { kind: "text", raw: pasted };
      } else {
        if (!logText.value) textCrLf = false;
        source = { kind: "text" };
      }
      pasted = null;
      sourceNote.textContent = "";
      // Listed when typing pauses, in the worker: a key does not wait for it.
      clearTimeout(typingTimer);
      typingTimer = setTimeout(list, 200);
    });

    $("btnCancel").addEventListener("click", () => {
      for (const job of shownJobs) cancel(job);
      shownJobs.clear();
      progress.hidden = true;
      sourceNote.textContent = "Reading cancelled.";
    });

    // ---- Pseudonyms under a key made here and kept in the page only
    let keyName = "";
    function makeKey() {
      const bytes = crypto.getRandomValues(new Uint8Array(32));
      const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
      aCore.useKeyFile(hex + "\n");
      keyName = "";
      $("keyNote").textContent = "Key: made by this page when it opened, kept in it only.";
    }

    $("btnDownload").addEventListener("click", async () => {
      const data = sourceData() ?? "";
      const name = source && source.kind === "file" ? source.name : "";
      const large = sourceSize(data) > 2e6;
      if (large) showProgress(0, sourceSize(data));
      const { job, done } = run({ type: "pseudonymise", source: data, key: aCore.keyFileText(),
                                  keepVendor: $("keepVendor").checked }, large ? showProgress : null);
      if (large) shownJobs.add(job);
      let result = null;
      try {
        result = await done;
      } catch (error) {
        $("keyNote").textContent = `Nothing was saved: the text could not be read (${error.message}).`;
      }
      shownJobs.delete(job);
      progress.hidden = true;
      if (!result) return;
      download(result.blob, pseudonymisedName(name));
      $("keyNote").textContent = `${result.replaced.toLocaleString("en")} addresses replaced.`;
    });
    $("btnSaveKey").addEventListener("click", () => {
      const name = keyName || "macfmt.key";
      download(new Blob([aCore.keyFileText()], { type: "text/plain" }), name);
      $("keyAdviceName").textContent = name;
      $("keyAdvice").hidden = false;
    });
    $("keyFile").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      if (!file) return;
      if (aCore.useKeyFile(await file.text())) {
        keyName = file.name;
        $("keyNote").textContent = `Key: from ${file.name}.`;
      } else {
        $("keyNote").textContent = `${file.name} holds no key (64 hexadecimal digits); the key in use stays.`;
      }
      event.target.value = "";
    });
    makeKey();

    // For the benchmark and the tests: a text or a file listed through the
    // worker, and how long that took.
    async function listData(aData) {
      useSource({ kind: "paste", name: "", blob: typeof aData === "string" ? new Blob([aData]) : aData }, "");
      const job = listingJob;
      while (waiting.has(job)) await new Promise((resolve) => setTimeout(resolve, 5));
      return { ms: Number(document.documentElement.dataset.listedMs), found, distinct: columns?.values.length ?? 0 };
    }

    // A registry CSV file read by the worker: what readRegistryCsv gives.
    async function readRegistryCsv(aFile, aDate) {
      return (await run({ type: "readRegistry", file: aFile, date: aDate }).done)?.read ?? null;
    }

    // relist: the vendor data changed, so the listing's vendors may have.
    return { openFile, listData, relist: list, readRegistryCsv };
  }

  return { create, megabytes };
})();
