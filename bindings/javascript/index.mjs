// tarnwick-mac as an ES module: the same functions as the CommonJS entry.
import library from "./index.cjs";

export const {
  parse, format, find, vendor, vendors,
  windowNotations, describe, findAddresses, formatNames, useKeyFile, keyFileText, pseudonymise,
  vendorDate, vendorBlocks,
} = library;
export default library;
