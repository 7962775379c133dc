// The package through import: the named exports and the default one are the
// CommonJS entry's functions, and the type declarations name each of them.
import assert from "assert/strict";
import fs from "fs";
import { createRequire } from "module";
import library, * as named from "tarnwick-mac";

const required = createRequire(import.meta.url)("tarnwick-mac");
assert.deepEqual(Object.keys(required).sort(), Object.keys(named).filter((n) => n !== "default").sort());
for (const name of Object.keys(required)) assert.equal(named[name], required[name], name);
assert.equal(library, required);
assert.equal(named.format("001a.2b3c.4d5e", "DASH"), "00-1A-2B-3C-4D-5E");

for (const types of ["index.d.ts", "index.d.mts"]) {
  const declared = fs.readFileSync(new URL(`./node_modules/tarnwick-mac/${types}`, import.meta.url), "utf8");
  for (const name of Object.keys(required)) assert.match(declared, new RegExp(`export function ${name}\\(`), `${types}: ${name}`);
}
console.log("ok: import");
