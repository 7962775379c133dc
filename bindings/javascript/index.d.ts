// Types of tarnwick-mac (CommonJS and ES module alike).

/** An address read from a text: in colon notation, and whether it is an EUI-64 (eight bytes). */
export interface ParsedAddress {
  address: string;
  eui64: boolean;
}

/** An address found in a text: text.slice(start, end) is how it is written there. */
export interface FoundAddress {
  address: string;
  start: number;
  end: number;
}

/** What the page shows for an address. */
export interface Description {
  /** "Organisation (MA-L 000C29/24)", or "" when no block holds it. */
  vendor: string;
  /** Why no vendor can hold it ("" when one may). */
  noVendorReason: string;
  /** "unicast, universally administered" and the reserved use, if any. */
  kind: string;
}

export interface ListedAddress {
  address: string;
  count: number;
  vendor: string;
  kind: string;
}

export interface AddressList {
  /** How many addresses the text holds, repeats counted. */
  found: number;
  /** Each address once, in the order it first appears. */
  addresses: ListedAddress[];
}

/** macfmt's notation names. */
export type Notation =
  | "dash" | "DASH" | "colon" | "COLON" | "bare" | "BARE" | "cisco" | "eui64" | "modified-eui64" | "link-local";

/** The address a text holds in any notation macfmt reads; throws a RangeError saying why not. */
export function parse(text: string): ParsedAddress;
/** The address of a text in a notation, or null when the text is no address. */
export function format(text: string, notation?: Notation): string | null;
/** Each address of a text as macfmt -x finds it; with slaac, the IPv6 addresses formed from one. */
export function find(text: string, options?: { slaac?: boolean }): FoundAddress[];
/** The organisation of the address's registry block, or null. */
export function vendor(address: string): string | null;
/** vendor() of each address, in one call. */
export function vendors(addresses: string[]): (string | null)[];

/** The window's five notations, in notation number order, or null when the text is no complete address. */
export function windowNotations(text: string): [string, string, string, string, string] | null;
export function describe(text: string): Description | null;
export function findAddresses(text: string, notation?: Notation): AddressList;
export function formatNames(): Notation[];
/** Uses the key of a key file's text (macfmt --new-key); false when it holds none. */
export function useKeyFile(keyFileText: string): boolean;
export function keyFileText(): string;
/** The text with every address replaced by its pseudonym under the key in use; throws when there is none. */
export function pseudonymise(text: string, keepVendor?: boolean): string;
/** The date of the registry files the vendor table inside was made from (YYYY-MM-DD). */
export function vendorDate(): string;
export function vendorBlocks(): number;
