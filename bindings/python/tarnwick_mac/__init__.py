"""MAC addresses and EUI-64s for Python, on the MAC library of MAC Formatter.

    >>> import tarnwick_mac
    >>> address = tarnwick_mac.parse("001a.2b3c.4d5e")
    >>> str(address), address.format("DASH"), hex(address)
    ('00:1a:2b:3c:4d:5e', '00-1A-2B-3C-4D-5E', '0x1a2b3c4d5e')
    >>> [(str(m.address), m.start, m.end) for m in tarnwick_mac.find("lladdr 00:1a:2b:3c:4d:5e up")]
    [('00:1a:2b:3c:4d:5e', 7, 24)]

parse() reads every notation macfmt reads and raises ValueError saying why
a text is no address. Addresses hash, order by value (as PostgreSQL orders
macaddr), convert to and from int, and name their kind, reserved use and
vendor (from the IEEE registry files of Debian's ieee-data). find() yields
the addresses in a text with their offsets; Pseudonymiser gives the keyed
pseudonyms of macfmt --pseudonymise. The functions over many addresses
(parse_many, format_many, vendors, find_all, Pseudonymiser.pseudonyms and
.rewrite) do their work with the interpreter's lock released.
"""
from typing import Iterator, List, NamedTuple, Union

from ._tarnwick_mac import (
    NOTATIONS,
    Eui64Address,
    MacAddress,
    MacBlock,
    Pseudonymiser,
    VendorBlock,
    format_many,
    new_key_file,
    parse,
    parse_many,
    registry_date,
    registry_problems,
    use_registry,
    vendors,
)
from ._tarnwick_mac import _find_all, _finder

__all__ = [
    "NOTATIONS", "Eui64Address", "MacAddress", "MacBlock", "Match", "Pseudonymiser", "VendorBlock",
    "find", "find_all", "format_many", "new_key_file", "parse", "parse_many", "registry_date", "registry_problems",
    "use_registry", "vendors",
]


class Match(NamedTuple):
    """An address found in a text: text[start:end] is how it is written there."""
    address: MacAddress
    start: int
    end: int


def find(text: Union[str, bytes], *, slaac: bool = False) -> Iterator[Match]:
    """Each address in text as macfmt -x finds it, with its offsets (in
    characters for a str, in bytes for bytes). With slaac, the IPv6
    addresses formed from a MAC address, each with that address."""
    for address, start, end in _finder(text, slaac):
        yield Match(address, start, end)


def find_all(text: Union[str, bytes], *, slaac: bool = False) -> List[Match]:
    """find() as a list, the text searched with the interpreter's lock released."""
    return [Match(address, start, end) for address, start, end in _find_all(text, slaac)]
