// The page's wiring: the window's five fields over the MAC library compiled
// to WebAssembly (macformatter-core.js with macformatter-wasm.js), the
// vendor data (vendor-data.js),
// the finder over a pasted text and the pseudonyms. No network: everything
// the page needs came with it.
"use strict";

function decodeBase64(aText) {
  const text = atob(aText || "");
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

(async () => {
  // The wasm's bytes are handed in, so the module fetches nothing.
  const core = await createMacCore({ wasmBinary: decodeBase64(globalThis.macCoreWasm) });
  const $ = (id) => document.getElementById(id);

  const input = $("edtMACsd");
  // The output fields in the window's order, with the notation each shows.
  const outputs = [
    [$("edtMACcd"), 0],
    [$("edtMACsc"), 3],
    [$("edtMACcc"), 2],
    [$("edtMACdhcp"), 4],
  ];
  const status = $("status");

  // Large texts go to the library as UTF-8 in its own buffer.
  const encoder = new TextEncoder();
  function toCore(text) {
    const buffer = core.inputBuffer(text.length * 3);
    return encoder.encodeInto(text, buffer).written;
  }

  // ---- Vendor data
  function loadVendorData() {
    const bytes = decodeBase64(globalThis.macVendorData);
    core.inputBuffer(bytes.length).set(bytes);
    const loaded = core.loadVendors(bytes.length);
    $("registry").textContent = loaded
      ? `Vendors from the IEEE registries (MA-L, MA-M, MA-S, IAB) of ${core.vendorDate()}, ` +
        `${core.vendorBlocks().toLocaleString("en")} blocks.`
      : "No vendor data came with this page.";
  }

  // ---- The window's fields
  function setField(field, text) {
    // A field that already holds the text stays as it is (caret included).
    if (field.value !== text) field.value = text;
  }

  // The refresh step: a complete address fills all five fields, the input
  // field rewritten in lower case with dashes; anything else empties the four
  // outputs and leaves the input as it is. aText is what the input field
  // holds, or the clipboard's text when it is loaded (a text field drops line
  // breaks, which the reading must still see).
  function refresh(aText) {
    const notations = core.windowNotations(aText);
    if (notations) {
      setField(input, notations[1]);
      for (const [field, notation] of outputs) setField(field, notations[notation]);
    } else {
      setField(input, aText);
      for (const [field] of outputs) setField(field, "");
    }
    showAbout(notations ? notations[1] : null);
  }

  function showAbout(aAddress) {
    const about = aAddress ? core.describe(aAddress) : null;
    $("vendor").textContent = !about ? "–" : about.vendor || about.noVendorReason || "not in the registries";
    $("kind").textContent = about ? about.kind : "–";
  }

  input.addEventListener("input", () => refresh(input.value));

  // The fields are 105 pixels wide, made for a 12-pixel font that is rarely
  // installed; a wider stand-in would cut the notations off. So the fields'
  // font shrinks a pixel at a time (down to 9 pixels) until the widest fits.
  function fitNotationFont() {
    const fields = [input, ...outputs.map(([field]) => field)];
    const style = getComputedStyle(input);
    const available = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 1;
    const context = document.createElement("canvas").getContext("2d");
    let size = 12;
    for (; size > 9; --size) {
      context.font = `${size}px ${style.fontFamily}`;
      if (context.measureText("0A-1B-2C-3D-4E-5F").width <= available) break;
    }
    for (const field of fields) field.style.fontSize = `${size}px`;
  }

  // Clipboard use runs one step after the other, so that the clicks of a
  // double click have copied before the double click reads.
  let clipboardSteps = Promise.resolve();
  function clipboardStep(step) {
    clipboardSteps = clipboardSteps.then(step).catch((error) => {
      status.textContent = `The clipboard could not be used: ${error.message || error}`;
    });
    return clipboardSteps;
  }

  function copyField(field) {
    const text = field.value;
    return clipboardStep(async () => {
      await navigator.clipboard.writeText(text);
      status.textContent = text ? `Copied ${text}` : "Copied an empty text";
    });
  }

  function loadClipboard() {
    return clipboardStep(async () => {
      refresh(await navigator.clipboard.readText());
      status.textContent = "";
    });
  }

  $("btnCPsd").addEventListener("click", () => copyField(input));
  for (const [field] of outputs) field.addEventListener("click", () => copyField(field));
  for (const field of [input, ...outputs.map(([f]) => f)]) field.addEventListener("dblclick", loadClipboard);

  const copyKeys = { Digit1: input, Digit2: outputs[0][0], Digit3: outputs[1][0], Digit4: outputs[2][0],
                     Digit5: outputs[3][0] };
  document.addEventListener("keydown", (event) => {
    if (event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey && copyKeys[event.code]) {
      event.preventDefault();
      copyField(copyKeys[event.code]);
    } else if (event.key === "F1" && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      showHelp();
    }
  });

  // ---- Help
  const help = $("helpDialog");
  function showHelp() {
    if (!help.open) help.showModal();
  }
  $("btnHelp").addEventListener("click", showHelp);
  $("btnCloseHelp").addEventListener("click", () => help.close());
  help.addEventListener("close", () => input.focus());

  // ---- A link's fragment fills the input field: page.html#00-11-22-33-44-55
  function loadFragment() {
    if (location.hash.length > 1) {
      let text = location.hash.slice(1);
      try {
        text = decodeURIComponent(text);
      } catch {
        // not percent-encoded text: taken as it stands
      }
      refresh(text);
    }
  }
  window.addEventListener("hashchange", loadFragment);

  // ---- Addresses in a pasted text
  const logText = $("logText");
  const logFormat = $("logFormat");
  core.formatNames().forEach((name, number) => logFormat.add(new Option(name, String(number))));

  // The addresses in aText, once each: the library's lines (see PageBinding.cpp).
  function listAddresses(aText, aFormat) {
    return core.findAddresses(toCore(aText), aFormat);
  }

  function showAddresses(aList) {
    const lines = aList.split("\n");
    const found = Number(lines[0]);
    const rows = document.createDocumentFragment();
    for (let i = 1; i < lines.length && lines[i]; ++i) {
      const row = document.createElement("tr");
      for (const cell of lines[i].split("\t")) row.insertCell().textContent = cell;
      rows.append(row);
    }
    const body = $("logAddresses").tBodies[0];
    body.replaceChildren(rows);
    const distinct = body.rows.length;
    $("logSummary").textContent = logText.value
      ? `${found.toLocaleString("en")} addresses found, ${distinct.toLocaleString("en")} distinct`
      : "";
  }

  function findAddresses() {
    showAddresses(listAddresses(logText.value, Number(logFormat.value)));
  }

  let findTimer = 0;
  logText.addEventListener("input", () => {
    clearTimeout(findTimer);
    findTimer = setTimeout(findAddresses, 120);
  });
  logFormat.addEventListener("change", findAddresses);

  // ---- Pseudonyms under a key made here and kept in the page only
  let keyName = "";
  function makeKey() {
    const bytes = crypto.getRandomValues(new Uint8Array(32));
    const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
    core.useKeyFile(hex + "\n");
    keyName = "";
    $("keyNote").textContent = "Key: made by this page when it opened, kept in it only.";
  }

  function download(data, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([data], { type: "text/plain" }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  $("btnDownload").addEventListener("click", () => {
    const view = core.pseudonymise(toCore(logText.value), $("keepVendor").checked);
    download(view.slice(), "pseudonymised.txt");
  });
  $("btnSaveKey").addEventListener("click", () => download(core.keyFileText(), keyName || "macfmt.key"));
  $("keyFile").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    if (core.useKeyFile(await file.text())) {
      keyName = file.name;
      $("keyNote").textContent = `Key: from ${file.name}.`;
    } else {
      $("keyNote").textContent = `${file.name} holds no key (64 hexadecimal digits); the key in use stays.`;
    }
    event.target.value = "";
  });

  fitNotationFont();
  loadVendorData();
  makeKey();
  loadFragment();
  input.focus();
  // For the benchmark (bench/web_page_bench.py) and the tests: when the page
  // became interactive, and its steps.
  globalThis.macPage = { listAddresses, showAddresses, core, toCore };
  document.documentElement.dataset.readyMs = String(performance.now());
  document.documentElement.dataset.ready = "true";
})();
