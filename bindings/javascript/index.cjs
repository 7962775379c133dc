"use strict";
// tarnwick-mac: the MAC library of MAC Formatter compiled to WebAssembly.
// The module is compiled and its vendor table read on first use, then every
// call is synchronous. Texts travel to the library as UTF-8 bytes through
// its own buffers, so that a long log is copied once.
const createTarnwickMacCore = require("./tarnwick-mac-core.cjs");
const vendorData = require("./vendor-data.cjs");

let core = null;
let pageVendors = false;
let packageVendors = false;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function library() {
  if (core === null) {
    const module = {};
    createTarnwickMacCore(module); // instantiated synchronously: the functions are on module now
    core = module;
  }
  return core;
}

function vendorBytes() {
  if (typeof Buffer !== "undefined") return Buffer.from(vendorData.base64, "base64");
  return Uint8Array.from(atob(vendorData.base64), (c) => c.charCodeAt(0));
}

// The page's functions look vendors up in the page's table, loaded once.
function withPageVendors() {
  const c = library();
  if (!pageVendors) {
    const bytes = vendorBytes();
    c.inputBuffer(bytes.length).set(bytes);
    if (!c.loadVendors(bytes.length)) throw new Error("tarnwick-mac: the vendor table inside the package is damaged");
    pageVendors = true;
  }
  return c;
}

function withPackageVendors() {
  const c = library();
  if (!packageVendors) {
    const bytes = vendorBytes();
    c.linesBuffer(bytes.length).set(bytes);
    if (!c.loadPackageVendors(bytes.length)) throw new Error("tarnwick-mac: the vendor table inside the package is damaged");
    packageVendors = true;
  }
  return c;
}

function text(value, name) {
  if (typeof value !== "string") throw new TypeError(`tarnwick-mac: ${name} must be a string, not ${typeof value}`);
  return value;
}

// A text into the page's input buffer; its length in bytes.
function toInput(c, value) {
  const buffer = c.inputBuffer(value.length * 3);
  return encoder.encodeInto(value, buffer).written;
}

const formatNamesList = () => library().formatNames();

/** The address a text holds in any notation macfmt reads, in colon notation; throws saying why not. */
function parse(value) {
  const result = library().parse(text(value, "the text"));
  if (result.error !== undefined) throw new RangeError(`${result.error}: ${JSON.stringify(value)}`);
  return { address: result.address, eui64: result.eui64 };
}

/** The address of a text in one of macfmt's notations (formatNames()), or null when the text is no address. */
function format(value, notation = "colon") {
  if (!formatNamesList().includes(notation))
    throw new RangeError(`tarnwick-mac: unknown notation ${JSON.stringify(notation)} (known: ${formatNamesList().join(", ")})`);
  return library().format(text(value, "the text"), notation);
}

/** Each address of a text as macfmt -x finds it, with its start and end as string indexes. */
function find(value, options = {}) {
  const flat = library().find(text(value, "the text"), Boolean(options.slaac));
  const found = [];
  for (let i = 0; i < flat.length; i += 3) found.push({ address: flat[i], start: flat[i + 1], end: flat[i + 2] });
  return found;
}

// Organisation names by their number in the library, each fetched once.
const organisations = [];
function organisation(c, number) {
  if (number < 0) return null;
  while (organisations.length <= number) organisations.push(undefined);
  if (organisations[number] === undefined) organisations[number] = c.vendorName(number);
  return organisations[number];
}

// A text as UTF-8 into a buffer of the library that getBuffer(size) gives:
// first at one byte a character (ASCII, the common case), again at three
// when that was too small. The bytes written.
function encodeInto(value, getBuffer) {
  let result = encoder.encodeInto(value, getBuffer(value.length));
  if (result.read < value.length) result = encoder.encodeInto(value, getBuffer(value.length * 3));
  return result.written;
}

/** The vendor of each address (its organisation, or null), in one call. */
function vendors(addresses) {
  if (!Array.isArray(addresses)) throw new TypeError("tarnwick-mac: vendors() takes an array of strings");
  for (const address of addresses)
    if (typeof address !== "string" || address.indexOf("\n") !== -1) {
      // One line each: a line break inside one would split it in two.
      return vendors(addresses.map((a) => text(a, "each address").replace(/\n/g, " ")));
    }
  const c = withPackageVendors();
  // Each line ended by its line break, so that an empty last one counts.
  const numbers = c.vendorNumbers(encodeInto(addresses.join("\n") + "\n", (size) => c.linesBuffer(size)));
  const found = new Array(numbers.length);
  for (let i = 0; i < numbers.length; i++) found[i] = organisation(c, numbers[i]);
  return found;
}

let oneView = null;
function oneBuffer(c, size) {
  // A view goes stale when the library's memory grows (its length becomes 0).
  if (oneView === null || oneView.byteLength < size) oneView = c.oneBuffer(size);
  return oneView;
}

/** The vendor of one address (its organisation), or null (no address, no vendor). */
function vendor(address) {
  const c = withPackageVendors();
  return organisation(c, c.vendorNumber(encodeInto(text(address, "the address"), (size) => oneBuffer(c, size))));
}

// The page's functions, taking and giving JavaScript values.

/** The window's five notations of a text, in notation number order, or null when it is no complete address. */
function windowNotations(value) {
  return library().windowNotations(text(value, "the text"));
}

/** What the page shows for an address: { vendor, noVendorReason, kind }, or null when the text is none. */
function describe(value) {
  return withPageVendors().describe(text(value, "the text"));
}

/** Every address of a text once, in the order it first appears: { found, addresses: [{ address, count, vendor, kind }] }. */
function findAddresses(value, notation = "colon") {
  const c = withPageVendors();
  const number = formatNamesList().indexOf(notation);
  if (number < 0) throw new RangeError(`tarnwick-mac: unknown notation ${JSON.stringify(notation)}`);
  const lines = c.findAddresses(toInput(c, text(value, "the text")), number).split("\n");
  const found = Number(lines.shift());
  lines.pop();
  return {
    found,
    addresses: lines.map((line) => {
      const [address, count, vendorText, kind] = line.split("\t");
      return { address, count: Number(count), vendor: vendorText, kind };
    }),
  };
}

/** Uses the key that a key file's text holds (macfmt --new-key); false when it holds none. */
function useKeyFile(keyFileText) {
  return library().useKeyFile(text(keyFileText, "the key file's text"));
}

/** The key file's text of the key in use, or "" when there is none. */
function keyFileText() {
  return library().keyFileText();
}

/** A text with every address replaced by its pseudonym under the key in use, as macfmt --pseudonymise writes it. */
function pseudonymise(value, keepVendor = false) {
  const c = library();
  const view = c.pseudonymise(toInput(c, text(value, "the text")), Boolean(keepVendor));
  if (view === null) throw new Error("tarnwick-mac: no key in use (useKeyFile)");
  return decoder.decode(view);
}

/** The date of the registry files the vendor table inside was made from (YYYY-MM-DD). */
function vendorDate() {
  return withPageVendors().vendorDate();
}

/** How many vendor blocks the table inside holds. */
function vendorBlocks() {
  return withPageVendors().vendorBlocks();
}

module.exports = {
  parse, format, find, vendor, vendors,
  windowNotations, describe, findAddresses, formatNames: formatNamesList, useKeyFile, keyFileText, pseudonymise,
  vendorDate, vendorBlocks,
};
