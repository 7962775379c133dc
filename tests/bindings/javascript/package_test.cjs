"use strict";
// The package through require(), against what macfmt made of the same inputs
// (package_test.sh puts them in WORK).
const assert = require("assert/strict");
const fs = require("fs");
const path = require("path");
const mac = require("tarnwick-mac");

const work = process.env.WORK;
const read = (name) => fs.readFileSync(path.join(work, name), "utf8");

// Reading: every notation macfmt reads, the reason otherwise.
assert.deepEqual(mac.parse("001a.2b3c.4d5e"), { address: "00:1a:2b:3c:4d:5e", eui64: false });
assert.deepEqual(mac.parse("  00-1A-2B-3C-4D-5E\r\n"), { address: "00:1a:2b:3c:4d:5e", eui64: false });
assert.deepEqual(mac.parse("000c.29ff.fe0c.47d5"), { address: "00:0c:29:ff:fe:0c:47:d5", eui64: true });
assert.throws(() => mac.parse("00:1a:2b:3c:4d"), /^RangeError: not a MAC address \(five groups; an address has six\)/);
assert.throws(() => mac.parse("00:1a:2b:3c:4d:5e:"), /ends with a separator/);
assert.throws(() => mac.parse(""), /empty/);
assert.throws(() => mac.parse(5), TypeError);

// Writing: macfmt's notations.
for (const notation of mac.formatNames()) {
  const written = require("child_process").execFileSync(process.env.MACFMT, ["-f", notation, "0:1a:2b:3c:4d:5e"]);
  assert.equal(mac.format("0:1a:2b:3c:4d:5e", notation) + "\n", written.toString(), notation);
}
assert.equal(mac.format("nonsense", "colon"), null);
assert.throws(() => mac.format("00:1a:2b:3c:4d:5e", "Colon"), /unknown notation/);
assert.deepEqual(mac.windowNotations("0:1A-2b:3C-4d:5E"),
  ["00-1A-2B-3C-4D-5E", "00-1a-2b-3c-4d-5e", "00:1A:2B:3C:4D:5E", "00:1a:2b:3c:4d:5e", "001a2b3c4d5e"]);
assert.equal(mac.windowNotations("00:1a:2b:3c:4d"), null);

// Finding, with offsets as JavaScript indexes strings (a pair of surrogates counts two).
const log = read("log");
assert.deepEqual(mac.find(log).map((m) => m.address), read("log.found").trim().split("\n"));
const text = "😀 Größe lladdr 00:1a:2b:3c:4d:5e";
for (const match of mac.find(text)) assert.equal(mac.parse(text.slice(match.start, match.end)).address, match.address);
assert.deepEqual(mac.find("via fe80::21a:2bff:fe3c:4d5e%eth0", { slaac: true }).map((m) => m.address), ["00:1a:2b:3c:4d:5e"]);
const listed = mac.findAddresses(log + log, "DASH");
assert.equal(listed.found, 8);
assert.deepEqual(listed.addresses.map((a) => [a.address, a.count]),
  [["00-1A-2B-3C-4D-5E", 2], ["FF-FF-FF-FF-FF-FF", 2], ["B8-27-EB-01-02-03", 2], ["0C-29-0C-47-D5-AA", 2]]);

// Vendors from the table inside: macfmt's over the same registry files.
const expected = read("vendors.json").trim().split("\n").map((line) => JSON.parse(line));
const addresses = expected.map((record) => record.colon);
assert.deepEqual(mac.vendors(addresses), expected.map((record) => record.organisation));
assert.equal(mac.vendor(addresses[1]), expected[1].organisation);
assert.equal(mac.vendor("no address"), null);
assert.equal(mac.vendors(["x", "b8:27:eb:01:02:03", ""]).length, 3);
const description = mac.describe(addresses[0]);
assert.ok(description.vendor.startsWith(expected[0].organisation), description.vendor);
assert.equal(mac.describe("02:00:00:00:00:01").vendor, "");
assert.match(mac.vendorDate(), /^\d{4}-\d\d-\d\d$/);
assert.ok(mac.vendorBlocks() > 1000);

// Pseudonyms: macfmt --pseudonymise's for the same key file.
assert.throws(() => mac.pseudonymise(log), /no key/);
assert.equal(mac.useKeyFile("not a key"), false);
assert.equal(mac.useKeyFile(read("key")), true);
assert.equal(mac.keyFileText(), read("key"));
assert.equal(mac.pseudonymise(log), read("log.pseudonymised"));
assert.equal(mac.pseudonymise(log, true), read("log.kept"));
console.log("ok: require()");
