// tarnwick-mac against oui-data, run from bench/js_vs_oui_data.sh in a folder
// where both are installed.
//   node js_vs_oui_data.mjs ROUNDS LOOKUPS
//
// Answers: for one address in each block of Debian's registry files (the data
// our package was made from), who names the registry's organisation in cases
// where the registry's rules decide: an IAB block, an address with the group
// (multicast) bit set, a locally administered one, the notation without
// leading zeros (0:c:29:c:47:d5), and text that is no address but begins
// with a block's digits. The peer's data is newer (its own date), so plain
// addresses are only counted as agreeing or not.
//
// Look-ups: LOOKUPS addresses (three in four inside the registry's blocks),
// each side in a fresh node process of its own, alternating which goes
// first, ROUNDS rounds; each makes its list first, warms up on 10,000 and
// times one pass in CPU time (process.cpuUsage). The peer is used as its
// own oui command uses it, at its best: the hexadecimal digits upper-cased,
// then 9, 7 and 6 of them looked up in the object. Ours: vendors(list) in one
// call, and vendor(address) one by one. Also a fresh process that loads the
// package and looks one address up. Medians with min and max; the machine
// may be shared (CPU time, alternating pairs).
import { execFileSync } from "child_process";
import fs from "fs";
import { fileURLToPath } from "url";

const [rounds, lookups] = [Number(process.argv[2] || 5), Number(process.argv[3] || 1000000)];
const self = fileURLToPath(import.meta.url);
const REGISTRY = "/usr/share/ieee-data";

function registryBlocks() {
  const bits = { "MA-L": 24, "MA-M": 28, "MA-S": 36, IAB: 36 };
  const blocks = [];
  const seen = new Set();
  for (const name of ["oui.csv", "mam.csv", "oui36.csv", "iab.csv"]) {
    let text;
    try { text = fs.readFileSync(`${REGISTRY}/${name}`, "utf8"); } catch { continue; }
    for (const line of text.split(/\r?\n/)) {
      const [registry, assignment] = line.split(",", 2);
      if (!(registry in bits) || !assignment || assignment.length !== bits[registry] / 4) continue;
      const key = assignment + "/" + bits[registry];
      if (seen.has(key)) continue;
      seen.add(key);
      blocks.push({ registry, assignment, bits: bits[registry] });
    }
  }
  return blocks;
}

let seed = 42;
function random(bits) { // a small deterministic generator: bits <= 24
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed & ((1 << bits) - 1);
}

// An address inside a block, as twelve hexadecimal digits.
function inside(block) {
  let digits = block.assignment;
  while (digits.length < 12) digits += random(4).toString(16).toUpperCase();
  return digits;
}
const colon = (digits) => digits.toLowerCase().match(/../g).join(":");

function peerLookup(data) {
  return (address) => {
    const key = address.replace(/[^0-9a-f]/gi, "").toUpperCase();
    return data[key.substring(0, 9)] ?? data[key.substring(0, 7)] ?? data[key.substring(0, 6)] ?? null;
  };
}
const firstLine = (record) => (record === null ? null : record.split("\n")[0].trim());

async function side(name, mode, count) {
  const lines = fs.readFileSync(new URL("./addresses.txt", import.meta.url), "utf8").trim().split("\n");
  const addresses = Array.from({ length: count }, (_, i) => lines[i % lines.length]);
  let once;
  if (name === "ours") {
    const mac = (await import("tarnwick-mac")).default;
    once = mode === "bulk" ? (list) => mac.vendors(list) : (list) => list.map((a) => mac.vendor(a));
  } else {
    const lookup = peerLookup((await import("oui-data", { with: { type: "json" } })).default);
    once = (list) => list.map(lookup);
  }
  once(addresses.slice(0, 10000));
  const start = process.cpuUsage();
  const answers = once(addresses);
  const used = process.cpuUsage(start);
  if (answers.length !== count) throw new Error("lost answers");
  return (used.user + used.system) / 1e6;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function line(name, values, unit) {
  return `    ${name.padEnd(40)} ${median(values).toFixed(3).padStart(9)} ${unit}  (min ${Math.min(...values).toFixed(3)}, max ${Math.max(...values).toFixed(3)})`;
}
function ratio(name, ours, theirs) {
  const pairs = ours.map((o, i) => theirs[i] / o);
  return `    ${name.padEnd(40)} ${(median(theirs) / median(ours)).toFixed(1).padStart(8)}x  (pairs: min ${Math.min(...pairs).toFixed(1)}x, max ${Math.max(...pairs).toFixed(1)}x)`;
}

async function main() {
  if (process.argv[4] === "--side") {
    console.log(await side(process.argv[5], process.argv[6], Number(process.argv[7])));
    return;
  }
  const mac = (await import("tarnwick-mac")).default;
  const peerData = (await import("oui-data", { with: { type: "json" } })).default;
  const peer = peerLookup(peerData);
  const blocks = registryBlocks();
  const truth = new Map(); // the registry's organisation of each block, as our table holds it
  console.log(`Answers: one address in each of the ${blocks.length} blocks of ${REGISTRY} (ours from ${mac.vendorDate()}, oui-data ${JSON.parse(fs.readFileSync(new URL("./node_modules/oui-data/package.json", import.meta.url))).version})`);
  const cases = {
    "IAB block": { right: [0, 0], count: 0 },
    "group bit set": { right: [0, 0], count: 0 },
    "locally administered": { right: [0, 0], count: 0 },
    "no leading zeros": { right: [0, 0], count: 0 },
    "text that is no address": { right: [0, 0], count: 0 },
  };
  let agree = 0, plain = 0;
  const tally = (name, expected, ours, theirs) => {
    const c = cases[name];
    c.count++;
    c.right[0] += ours === expected;
    c.right[1] += firstLine(theirs) === expected;
  };
  const assigned = new Set(blocks.map((b) => b.assignment));
  const addresses = blocks.map(inside);
  const organisations = mac.vendors(addresses.map(colon));
  blocks.forEach((block, i) => truth.set(block.assignment, organisations[i]));
  blocks.forEach((block, i) => {
    const digits = addresses[i];
    const organisation = organisations[i];
    if (block.registry === "IAB") {
      tally("IAB block", organisation, organisation, peer(colon(digits)));
    } else {
      plain++;
      agree += firstLine(peer(colon(digits))) === organisation;
    }
    if (block.registry === "MA-L" && !(parseInt(digits.substring(0, 2), 16) & 3)) {
      const group = (parseInt(digits.substring(0, 2), 16) | 1).toString(16).padStart(2, "0").toUpperCase() + digits.substring(2);
      if (!assigned.has(group.substring(0, 6)))
        tally("group bit set", organisation, mac.vendor(colon(group)), peer(colon(group)));
      const local = (parseInt(digits.substring(0, 2), 16) | 2).toString(16).padStart(2, "0").toUpperCase() + digits.substring(2);
      // A locally administered address has no vendor unless the registry lists its block (3Com's 02:60:8C).
      const listed = truth.get(local.substring(0, 6));
      tally("locally administered", assigned.has(local.substring(0, 6)) ? (listed ?? null) : null,
        mac.vendor(colon(local)), peer(colon(local)));
      const short = colon(digits).split(":").map((g) => g.replace(/^0/, "")).join(":");
      if (short !== colon(digits)) tally("no leading zeros", organisation, mac.vendor(short), peer(short));
      tally("text that is no address", null, mac.vendor(digits.substring(0, 6) + "-not-an-address"),
        peer(digits.substring(0, 6) + "-not-an-address"));
    }
  });
  for (const [name, c] of Object.entries(cases))
    console.log(`  ${name.padEnd(26)} right: ours ${String(c.right[0]).padStart(6)} of ${c.count}, oui-data ${String(c.right[1]).padStart(6)} of ${c.count}`);
  console.log(`  plain addresses of MA-L, MA-M, MA-S blocks: the same organisation in ${agree} of ${plain} (the rest: names the registry changed since, or blocks one side lacks)`);

  const lines = [];
  for (let i = 0; i < 100000; i++)
    lines.push(i % 4 === 0 ? colon((random(24) & 0xfcffff).toString(16).padStart(6, "0") + random(24).toString(16).padStart(6, "0"))
      : colon(inside(blocks[random(24) % blocks.length])));
  fs.writeFileSync(new URL("./addresses.txt", import.meta.url), lines.join("\n") + "\n");

  console.log(`Vendor look-ups: ${lookups} addresses, CPU seconds for the pass (${rounds} rounds, fresh processes, alternating)`);
  const times = { bulk: [], each: [], peer: [] };
  const runs = [["bulk", "ours", "bulk"], ["each", "ours", "each"], ["peer", "peer", "each"]];
  for (let r = 0; r < rounds; r++)
    for (const [key, name, mode] of r % 2 === 0 ? runs : [...runs].reverse())
      times[key].push(Number(execFileSync(process.execPath, [self, "0", "0", "--side", name, mode, String(lookups)]).toString()));
  console.log(line("ours: vendors(list)", times.bulk, "s"));
  console.log(line("ours: vendor(address) each", times.each, "s"));
  console.log(line("oui-data: object look-ups as oui does", times.peer, "s"));
  console.log(ratio("ratio oui-data / ours in bulk", times.bulk, times.peer));
  console.log(ratio("ratio oui-data / ours one by one", times.each, times.peer));

  console.log(`Fresh process: load and one look-up, ms wall (${rounds} rounds, alternating)`);
  const fresh = { ours: [], peer: [] };
  const scripts = {
    ours: "import mac from 'tarnwick-mac'; console.log(mac.vendor('70:b3:d5:f2:f0:11'))",
    peer: "import d from 'oui-data' with { type: 'json' }; console.log((d['70B3D5F2F'] ?? d['70B3D5F'] ?? d['70B3D5'] ?? '').split('\\n')[0])",
  };
  for (let r = 0; r < rounds; r++)
    for (const name of r % 2 === 0 ? ["ours", "peer"] : ["peer", "ours"]) {
      const start = process.hrtime.bigint();
      execFileSync(process.execPath, ["--input-type=module", "-e", scripts[name]], { cwd: new URL(".", import.meta.url) });
      fresh[name].push(Number(process.hrtime.bigint() - start) / 1e6);
    }
  console.log(line("ours", fresh.ours, "ms"));
  console.log(line("oui-data", fresh.peer, "ms"));
  console.log(ratio("ratio oui-data / ours", fresh.ours, fresh.peer));
}

await main();
