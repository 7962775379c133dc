// Registry CSV files that the user opened in the page (oui.csv, mam.csv,
// oui36.csv, iab.csv): read by the MAC library into vendor tables, kept in
// the browser's storage (IndexedDB, in this page's origin) for later visits,
// and used beside the table that came with the page, per registry the newest.
"use strict";

globalThis.macRegistries = (() => {
  const storeName = "registries";

  function openStore() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open("macformatter", 1);
      request.onupgradeneeded = () => request.result.createObjectStore(storeName, { keyPath: "name" });
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  // One step on the store: aStep(store) gives a request, whose result is
  // the promise's value.
  async function onStore(aMode, aStep) {
    const db = await openStore();
    try {
      return await new Promise((resolve, reject) => {
        const transaction = db.transaction(storeName, aMode);
        const request = aStep(transaction.objectStore(storeName));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error);
      });
    } finally {
      db.close();
    }
  }

  // A day as YYYY-MM-DD, in UTC, as the registry dates are written.
  function dayOf(aTime) {
    return new Date(aTime).toISOString().slice(0, 10);
  }

  // A registry CSV file's first line names its columns.
  function looksLikeRegistry(aFirstBytes) {
    return /^(\ufeff)?"?registry"?\s*,\s*"?assignment"?/i.test(aFirstBytes);
  }

  // aCore: the page's instance of the library; aRead(file, date): the file
  // read by the library's readRegistryCsv (in the worker); aChanged(opened)
  // is told the opened tables whenever they change, so that the worker uses
  // them too.
  function create(aCore, aRead, aChanged) {
    let opened = []; // { name, date, bytes, registries, blocks, skipped }

    function use(aList) {
      opened = aList;
      aCore.clearOpenedRegistries();
      for (const entry of opened) {
        aCore.inputBuffer(entry.bytes.length).set(entry.bytes);
        aCore.addOpenedRegistry(entry.bytes.length, entry.name, entry.registries.join(","));
      }
      aChanged(opened);
    }

    // The tables kept from earlier visits. Storage the browser refuses (a
    // private window, a full disk) only means the page starts with its own.
    async function restore() {
      try {
        const kept = await onStore("readonly", (store) => store.getAll());
        if (kept && kept.length) use(kept);
      } catch (error) {
        console.info(`No kept registry data: ${error}`);
      }
    }

    // Reads the files; each that is a registry CSV replaces a kept one of
    // its name. Gives a line per file saying what became of it.
    async function open(aFiles) {
      const lines = [];
      const list = opened.filter((entry) => !aFiles.some((file) => file.name === entry.name));
      for (const file of aFiles) {
        const read = await aRead(file, dayOf(file.lastModified));
        if (!read) {
          lines.push(`${file.name} holds no registry rows (Registry,Assignment,Organization Name,…); ` +
                     "nothing changed.");
          continue;
        }
        const entry = { name: file.name, date: dayOf(file.lastModified), bytes: read.bytes,
                        registries: read.registries, blocks: read.blocks, skipped: read.skipped };
        list.push(entry);
        lines.push(`${file.name}: ${read.blocks.toLocaleString("en")} ${read.registries.join(", ")} blocks of ` +
                   `${entry.date}` + (read.skipped ? `, ${read.skipped.toLocaleString("en")} rows skipped` : "") + ".");
        try {
          await onStore("readwrite", (store) => store.put(entry));
        } catch (error) {
          lines.push(`The browser did not keep ${file.name} (${error}); it is used until the page closes.`);
        }
      }
      use(list);
      return lines;
    }

    async function forget() {
      try {
        await onStore("readwrite", (store) => store.clear());
      } catch (error) {
        console.info(`Kept registry data not cleared: ${error}`);
      }
      use([]);
    }

    return { restore, open, forget, opened: () => opened };
  }

  return { create, looksLikeRegistry, dayOf };
})();
