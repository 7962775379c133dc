// The page's wiring: the window's five fields over the MAC library compiled
// to WebAssembly (macformatter-core.js with macformatter-wasm.js), what the
// window's tooltip says of the text, the vendor data (vendor-data.js and
// the registry files opened, registries.js), and the log section (logs.js)
// with its worker (macformatter-worker.js). No network: everything the page
// needs came with it.
"use strict";

function decodeBase64(aText) {
  const text = atob(aText || "");
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// The worker runs from a blob of its code, since a page opened from file://
// may start no worker from a file.
function startWorker(aWasm, aVendors, aOpened) {
  const url = URL.createObjectURL(new Blob([globalThis.macWorkerCode], { type: "text/javascript" }));
  const worker = new Worker(url);
  URL.revokeObjectURL(url);
  worker.postMessage({ type: "start", wasm: aWasm, vendors: aVendors, opened: aOpened });
  return worker;
}

(async () => {
  const wasm = decodeBase64(globalThis.macCoreWasm);
  // The wasm's bytes are handed in, so the module fetches nothing.
  const core = await createMacCore({ wasmBinary: wasm });
  const $ = (id) => document.getElementById(id);

  const input = $("edtMACsd");
  // The output fields in the window's order, with the notation each shows.
  const outputs = [
    [$("edtMACcd"), 0],
    [$("edtMACsc"), 3],
    [$("edtMACcc"), 2],
    [$("edtMACdhcp"), 4],
  ];
  const fields = [input, ...outputs.map(([field]) => field)];
  const status = $("status");

  // Line breaks cannot stand in a text field, which drops them; the window's
  // field keeps them, and so its reading sees them. The page shows each as
  // its control picture (␍ ␊) and reads the picture as the line break.
  const shownBreaks = { "\r": "\u240d", "\n": "\u240a" };
  const readBreaks = { "\u240d": "\r", "\u240a": "\n" };
  const shown = (aText) => aText.replace(/[\r\n]/g, (c) => shownBreaks[c]);
  const heldText = (aValue) => aValue.replace(/[\u240d\u240a]/g, (c) => readBreaks[c]);

  // ---- Vendor data: the page's own table and the registry files opened
  const ownVendors = decodeBase64(globalThis.macVendorData);
  core.inputBuffer(ownVendors.length).set(ownVendors);
  const hasOwnVendors = core.loadVendors(ownVendors.length);
  let worker = null;
  let logs = null;
  const registries = macRegistries.create(core, (file, date) => logs.readRegistryCsv(file, date), (opened) => {
    worker?.postMessage({ type: "registries", opened });
    logs?.relist();
    showVendorSources();
    refresh(heldText(input.value), false);
  });

  function ageInMonths(aDay) {
    const then = new Date(`${aDay}T00:00:00Z`);
    if (Number.isNaN(then.getTime())) return 0;
    return (Date.now() - then.getTime()) / (30.44 * 24 * 3600 * 1000);
  }

  function showVendorSources() {
    const sources = core.vendorSources();
    const list = $("registrySources");
    list.replaceChildren(...sources.map((source) => {
      const item = document.createElement("li");
      const what = source.name ? `${source.name} (opened in this browser)` : "The IEEE registries built into this page";
      const serves = source.serves.length ? `used for ${source.serves.join(", ")}` : "not used: newer data is";
      item.textContent = `${what}, of ${source.date || "an unknown date"}: ` +
        `${source.blocks.toLocaleString("en")} blocks, ${serves}.`;
      return item;
    }));
    if (!sources.length) list.replaceChildren(Object.assign(document.createElement("li"),
      { textContent: "No vendor data: open a registry CSV below." }));
    $("btnForgetRegistry").hidden = registries.opened().length === 0;
    const date = core.vendorDate();
    const old = date && ageInMonths(date) > 12;
    $("registry").textContent = date
      ? `Vendors as registered on ${date}` +
        (old ? " (over a year ago: open a current oui.csv under “Vendor data”)." : ".")
      : hasOwnVendors ? "" : "No vendor data came with this page.";
  }

  // ---- What the window's reading makes of the text, as its tooltip says it
  let announced = "";
  function showAbout(aText) {
    const hint = core.explain(aText);
    const date = core.vendorDate();
    let vendor = "–";
    let block = "";
    let kind = "–";
    let use = "";
    let reading = "";
    if (hint.address) {
      if (hint.organisation) {
        vendor = hint.organisation;
        block = hint.block;
      } else if (hint.noVendor) {
        vendor = hint.noVendor;
      } else if (core.vendorSources().length) {
        vendor = `not in the registry of ${date || "unknown date"}`;
      } else {
        vendor = "no vendor data";
      }
      kind = hint.kind;
      use = hint.use;
    } else if (hint.reason) {
      reading = `Not an address: ${hint.reason}` + (hint.lenient ? `; macfmt reads it as ${hint.lenient}.` : ".");
    }
    $("vendor").textContent = vendor;
    $("vendorBlock").textContent = block ? ` (${block})` : "";
    $("kind").textContent = kind;
    $("use").textContent = use ? `; ${use}` : "";
    $("reading").textContent = reading;
    $("about").classList.toggle("has-address", Boolean(hint.address));
    const words = hint.address
      ? `Vendor: ${vendor}${block ? ` (${block})` : ""}. Kind: ${kind}${use ? `; ${use}` : ""}.`
      : reading;
    if (words !== announced) {
      announced = words;
      $("announcement").textContent = words;
    }
  }

  // ---- The window's fields
  function setField(field, text) {
    // A field that already holds the text stays as it is (caret included).
    if (field.value !== text) field.value = text;
  }

  // The refresh step: a complete address fills all five fields, the input
  // field rewritten in lower case with dashes; anything else empties the four
  // outputs and leaves the input as it is. aText is the input field's text
  // as the window would hold it (line breaks included).
  function refresh(aText, aSetInput = true) {
    const notations = core.windowNotations(aText);
    if (notations) {
      setField(input, notations[1]);
      for (const [field, notation] of outputs) setField(field, notations[notation]);
    } else {
      if (aSetInput) setField(input, shown(aText));
      for (const [field] of outputs) setField(field, "");
    }
    showAbout(notations ? notations[1] : aText);
  }

  input.addEventListener("input", () => refresh(heldText(input.value)));

  // Every notation whole in its field: where a field is too narrow for its
  // font (a narrow screen, a wide stand-in for the font asked for), the
  // fields' font shrinks until the widest notation fits.
  const measure = document.createElement("canvas").getContext("2d");
  function fitNotationFont() {
    for (const field of fields) {
      field.style.fontSize = "";
      const style = getComputedStyle(field);
      const available = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 2;
      let size = parseFloat(style.fontSize);
      for (; size > 10; size -= 1) {
        measure.font = `${style.fontWeight} ${size}px ${style.fontFamily}`;
        if (measure.measureText("DD-DD-DD-DD-DD-DD").width <= available) break;
      }
      if (size !== parseFloat(style.fontSize)) field.style.fontSize = `${size}px`;
    }
  }
  new ResizeObserver(() => fitNotationFont()).observe($("frmMain"));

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
    const text = field === input ? heldText(field.value) : field.value;
    return clipboardStep(async () => {
      await navigator.clipboard.writeText(text);
      status.textContent = text ? `Copied ${text}` : "Copied an empty text";
      field.classList.add("copied");
      setTimeout(() => field.classList.remove("copied"), 700);
    });
  }

  // The window's load: the clipboard's text becomes the input field's whole
  // text, read exactly as the window reads it.
  function loadClipboard() {
    return clipboardStep(async () => {
      refresh(await navigator.clipboard.readText());
      status.textContent = "";
    });
  }

  $("btnCPsd").addEventListener("click", () => copyField(input));
  for (const [field] of outputs) field.addEventListener("click", () => copyField(field));
  for (const field of fields) field.addEventListener("dblclick", loadClipboard);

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

  // ---- Registry files opened or dropped
  async function openRegistries(aFiles) {
    $("registryNote").textContent = `Reading ${aFiles.map((f) => f.name).join(", ")} …`;
    try {
      $("registryNote").textContent = (await registries.open(aFiles)).join(" ");
    } catch (error) {
      $("registryNote").textContent = `The registry could not be read: ${error.message || error}`;
    }
  }
  $("registry-file").addEventListener("change", (event) => {
    const files = [...event.target.files];
    if (files.length) openRegistries(files);
    event.target.value = "";
  });
  $("btnForgetRegistry").addEventListener("click", async () => {
    await registries.forget();
    $("registryNote").textContent = "The opened registry files are forgotten; the data built in is used.";
  });

  await registries.restore();
  showVendorSources();
  worker = startWorker(wasm, hasOwnVendors ? ownVendors : null, registries.opened());
  logs = macLogs.create(core, worker);

  // ---- Drag and drop onto the page: registry CSV files to the vendor
  // data, anything else to the log section.
  const cover = $("dropCover");
  let dragDepth = 0;
  document.addEventListener("dragenter", (event) => {
    if (![...(event.dataTransfer?.types || [])].includes("Files")) return;
    ++dragDepth;
    cover.hidden = false;
  });
  document.addEventListener("dragleave", () => {
    if (dragDepth > 0 && --dragDepth === 0) cover.hidden = true;
  });
  document.addEventListener("dragover", (event) => {
    if ([...(event.dataTransfer?.types || [])].includes("Files")) event.preventDefault();
  });
  document.addEventListener("drop", async (event) => {
    dragDepth = 0;
    cover.hidden = true;
    const files = [...(event.dataTransfer?.files || [])];
    if (!files.length) return;
    event.preventDefault();
    const registryFiles = [];
    let log = null;
    for (const file of files) {
      if (macRegistries.looksLikeRegistry(await file.slice(0, 64).text())) registryFiles.push(file);
      else log ??= file;
    }
    if (registryFiles.length) openRegistries(registryFiles);
    if (log) logs.openFile(log);
  });

  fitNotationFont();
  loadFragment();
  if (!location.hash) showAbout("");
  input.focus();
  // For the benchmark (bench/web_page_bench.py) and the tests: when the page
  // became interactive (the worker may still be starting: what it is given
  // waits for it), and its steps.
  globalThis.macPage = {
    core,
    listAddresses: (aText, aFormat) => {
      const bytes = new TextEncoder().encode(aText);
      core.inputBuffer(bytes.length).set(bytes);
      return core.findAddresses(bytes.length, aFormat);
    },
    listData: logs.listData,
  };
  document.documentElement.dataset.readyMs = String(performance.now());
  document.documentElement.dataset.ready = "true";
})();
