// The MAC library for Python: the extension module tarnwick_mac._tarnwick_mac,
// which the package tarnwick_mac (__init__.py) re-exports. Every rule comes
// from the library itself (reading, notations, kinds, finding, pseudonyms,
// vendors), so the module answers as macfmt does. Work over many addresses
// or a whole text runs with the interpreter's lock released.
#include "../../tools/macfmt/KeyFile.h"
#include "MacAddress.h"
#include "MacEui64.h"
#include "MacExtract.h"
#include "MacKinds.h"
#include "MacLenientReading.h"
#include "MacPseudonym.h"
#include "MacReadingHint.h"
#include "MacWriting.h"
#include "PythonVendors.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace py = pybind11;
using mac::Eui64Address;
using mac::MacAddress;

namespace {

// 2^48 - 1, twelve hex digits of f. ToMac rejects an int above it, and unpickling a MacAddress
// masks the stored value with it, so in both places the value handed to MacFromUint64 fits 48 bits
// and its optional is dereferenced without a test.
constexpr std::uint64_t MacMaximum = 0xffffffffffffull;

// A str as UTF-8 (lone surrogates passed through, as Python keeps them), or
// the bytes of a bytes-like object.
std::string TextBytes(py::handle aText) {
  if (PyUnicode_Check(aText.ptr())) {
    // Strict UTF-8 would raise on a str with a lone surrogate. With surrogatepass, U+DC80 becomes
    // the three bytes ed b2 80, and Rewrite decodes its result with the same handler so that such
    // a text makes the round trip.
    py::object encoded = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(aText.ptr(), "utf-8", "surrogatepass"));
    // A null result means Python has already set its own exception; error_already_set picks that
    // one up and carries it through the C++ frames.
    if (!encoded)
      throw py::error_already_set();
    // Built from pointer and size, not as a C string, so a NUL byte inside the text survives.
    // NoAddressReason looks for it.
    return std::string(PyBytes_AS_STRING(encoded.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
  }
  Py_buffer view;
  // PyBUF_SIMPLE asks for one contiguous run of bytes, which bytes, bytearray and a plain
  // memoryview give. On failure Python's own error is cleared first, since the TypeError below
  // replaces it.
  if (PyObject_GetBuffer(aText.ptr(), &view, PyBUF_SIMPLE) != 0) {
    PyErr_Clear();
    throw py::type_error("expected str or a bytes-like object, not " +
                         std::string(py::str(py::type::handle_of(aText).attr("__name__"))));
  }
  // The bytes are copied before the view is released, so the result does not depend on the Python
  // object staying alive or unchanged. That is what lets callers work on it without the
  // interpreter's lock.
  std::string bytes(static_cast<const char *>(view.buf), static_cast<std::size_t>(view.len));
  PyBuffer_Release(&view);
  return bytes;
}

// The text of an address for a message: quoted as Python would show it.
std::string Shown(py::handle aText) { return py::repr(aText).cast<std::string>(); }

// Why aBytes holds no address, in the words macfmt and the window use.
std::string NoAddressReason(std::string_view aBytes) {
  // Tested on the bytes as they came, before trimming, so a NUL anywhere in the input is reported
  // as binary data ahead of the other reasons.
  if (aBytes.find('\0') != std::string_view::npos)
    return "not a MAC address (binary data)";
  const std::string_view text = mac::TrimAddressText(aBytes);
  if (text.empty())
    return "not a MAC address (empty)";
  // The widening below turns each byte into one UTF-16 unit, which is right for ASCII alone: é is
  // the two bytes c3 a9 and would become two wrong characters. Other texts therefore get the plain
  // message without a hint.
  bool ascii = true;
  for (const char c : text)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii)
    return "not a MAC address";
  const std::u16string wide(text.begin(), text.end());
  const mac::WindowReadingHint hint = mac::ExplainWindowReading(wide);
  // The hint may have nothing to say; the parentheses are left out then.
  return hint.reason.empty() ? std::string("not a MAC address") : "not a MAC address (" + hint.reason + ")";
}

using Identifier = std::variant<MacAddress, Eui64Address>;

// Touches no Python object and raises no Python error, so parse_many can call it with the
// interpreter's lock released. An unreadable text is an empty optional here; turning that into an
// exception is left to the callers.
std::optional<Identifier> ReadIdentifier(std::string_view aBytes) {
  if (auto id = mac::ParseIdentifierLenient(aBytes))
    return *id;
  return std::nullopt;
}

// Takes the object beside its bytes because the reason is worked out from the bytes while the
// message shows the caller's own value: parse('') raises "not a MAC address (empty): ''". Being
// noreturn, it can end a function that has a result.
[[noreturn]] void RaiseNoAddress(py::handle aText, std::string_view aBytes) {
  throw py::value_error(NoAddressReason(aBytes) + ": " + Shown(aText));
}

// The variant reaches Python as whichever class it holds, a MacAddress or an Eui64Address, so
// callers tell the two apart by type.
Identifier Parse(py::handle aText) {
  const std::string bytes = TextBytes(aText);
  if (const auto id = ReadIdentifier(bytes))
    return *id;
  RaiseNoAddress(aText, bytes);
}

// A MAC address from what a caller may hand in: one already made, its value
// as an int, its text, or its six bytes.
MacAddress ToMac(py::handle aValue) {
  // The order of the tests decides the meaning. A ready MacAddress is copied first; ints, raw
  // bytes and text follow. An Eui64Address matches none of them and ends in the TypeError, as a
  // bytearray does, though parse() takes a bytearray as text.
  if (py::isinstance<MacAddress>(aValue))
    return aValue.cast<const MacAddress &>();
  if (PyLong_Check(aValue.ptr())) {
    int overflow = 0;
    // Reports an int too large for 64 bits through overflow instead of a Python exception, so
    // there is no error to clear. Python's bool is an int too: True gives the address with value
    // 1.
    const long long value = PyLong_AsLongLongAndOverflow(aValue.ptr(), &overflow);
    if (overflow != 0 || value < 0 || static_cast<std::uint64_t>(value) > MacMaximum)
      throw py::value_error("not a MAC address (a value of 0 to 2**48 - 1): " + Shown(aValue));
    return *mac::MacFromUint64(static_cast<std::uint64_t>(value));
  }
  // Bytes of length six are taken as the raw address and not tried as text: b'123456' becomes
  // 31:32:33:34:35:36. Bytes of another length fall through to the text reading below.
  if (PyBytes_Check(aValue.ptr()) && PyBytes_GET_SIZE(aValue.ptr()) == 6) {
    MacAddress address;
    std::memcpy(address.data(), PyBytes_AS_STRING(aValue.ptr()), 6);
    return address;
  }
  if (PyUnicode_Check(aValue.ptr()) || PyBytes_Check(aValue.ptr())) {
    const std::string bytes = TextBytes(aValue);
    if (const auto address = mac::ParseMacAddressLenient(bytes))
      return *address;
    // The text is no MAC address by now. It is read once more, as either kind, only to choose the
    // message: an EUI-64 is named as such instead of being called unreadable.
    if (const auto id = ReadIdentifier(bytes))
      throw py::value_error("an EUI-64, not a MAC address: " + Shown(aValue));
    RaiseNoAddress(aValue, bytes);
  }
  throw py::type_error("expected a MacAddress, int, str or 6 bytes, not " +
                       std::string(py::str(py::type::handle_of(aValue).attr("__name__"))));
}

Eui64Address ToEui64(py::handle aValue) {
  if (py::isinstance<Eui64Address>(aValue))
    return aValue.cast<const Eui64Address &>();
  if (PyLong_Check(aValue.ptr())) {
    // On failure this returns the all-ones value, which is also the valid EUI-64 2**64 - 1. Only
    // PyErr_Occurred tells the two apart, and the pending error must be cleared before another one
    // is raised.
    const unsigned long long value = PyLong_AsUnsignedLongLong(aValue.ptr());
    if (PyErr_Occurred()) { // negative, or above 64 bits
      PyErr_Clear();
      throw py::value_error("not an EUI-64 (a value of 0 to 2**64 - 1): " + Shown(aValue));
    }
    return mac::Eui64FromUint64(value);
  }
  // The counterpart of the six-byte case in ToMac: exactly eight bytes are the raw value, not
  // text.
  if (PyBytes_Check(aValue.ptr()) && PyBytes_GET_SIZE(aValue.ptr()) == 8) {
    Eui64Address eui64;
    std::memcpy(eui64.data(), PyBytes_AS_STRING(aValue.ptr()), 8);
    return eui64;
  }
  if (PyUnicode_Check(aValue.ptr()) || PyBytes_Check(aValue.ptr())) {
    const std::string bytes = TextBytes(aValue);
    // Reads either kind and accepts only the EUI-64 alternative. A MAC address is refused, not
    // widened; the conversion is left to the caller, because eui64() and modified_eui64() form
    // different values.
    if (const auto id = ReadIdentifier(bytes)) {
      if (const auto *eui64 = std::get_if<Eui64Address>(&*id))
        return *eui64;
      throw py::value_error("a MAC address, not an EUI-64: " + Shown(aValue));
    }
    throw py::value_error("not an EUI-64: " + Shown(aValue));
  }
  throw py::type_error("expected an Eui64Address, int, str or 8 bytes, not " +
                       std::string(py::str(py::type::handle_of(aValue).attr("__name__"))));
}

mac::MacFormat FormatNamed(const std::string &aName) {
  if (const auto format = mac::MacFormatFromName(aName))
    return *format;
  // Reached only for an unknown name. The list is built from AllMacFormats, the same source as
  // NOTATIONS, so a notation added there shows up in the message as well.
  std::string names;
  for (const mac::MacFormat format : mac::AllMacFormats)
    names += (names.empty() ? "" : ", ") + std::string(mac::MacFormatName(format));
  throw py::value_error("unknown notation '" + aName + "' (known: " + names + ")");
}

std::string Written(const MacAddress &aAddress, mac::MacFormat aFormat) {
  // The writer fills the buffer and returns the number of characters, and the string is cut to
  // that count, so no terminating NUL is relied on. The buffer has to hold the longest notation.
  char text[mac::MacFormatMaxLength];
  return std::string(text, mac::WriteMacFormat(aAddress, aFormat, text));
}
std::string Written(const Eui64Address &aEui64, mac::MacFormat aFormat) {
  char text[mac::MacFormatMaxLength];
  return std::string(text, mac::WriteEui64Format(aEui64, aFormat, text));
}

// Python's hash of the value: the library's std::hash, kept off -1, which
// Python reserves for errors.
template <typename Address> Py_hash_t HashOf(const Address &aAddress) {
  const auto hash = static_cast<Py_hash_t>(std::hash<Address>{}(aAddress));
  // A hash of all one bits turns into -1 in the signed type. Moving it to -2 may make it collide
  // with another value, which a hash may do; equality still decides.
  return hash == -1 ? -2 : hash;
}

// "unicast, universally administered", as the window's hint and the web page say.
std::string KindOf(const MacAddress &aAddress) {
  return std::string(mac::CastName(aAddress)) + ", " + std::string(mac::AdministrationName(aAddress));
}

// The first six bytes of an EUI-64 as a MAC address's bits (the same first byte).
MacAddress Head(const Eui64Address &aEui64) {
  MacAddress head;
  // Not the MAC address an EUI-64 was formed from: 00:11:22:ff:fe:33:44:55 gives 00:11:22:ff:fe:33
  // here, ff:fe included. That conversion is the mac property. The multicast and local bits lie in
  // the first byte, so the kind is the same.
  std::copy(aEui64.begin(), aEui64.begin() + 6, head.begin());
  return head;
}

// Converts the byte offsets of matches in a UTF-8 text into offsets in code
// points, walking forward once.
class CodePointOffsets {
public:
  // Keeps a view, not a copy: the bytes must outlive this object and stay where they are.
  explicit CodePointOffsets(std::string_view aText) : FText(aText) {}
  // Offsets must come in ascending order, since the position only moves forward; an earlier one
  // would get the count already reached. In return a whole text costs one walk, however many
  // matches it has.
  std::size_t At(std::size_t aByte) {
    // Counts the bytes that are not continuation bytes (10xxxxxx), one for each code point. For 'é
    // ' followed by an address at byte 3, c3 counts, a9 does not and the space does, which gives
    // offset 2.
    for (; FByte < aByte; ++FByte)
      FPoints += (static_cast<unsigned char>(FText[FByte]) & 0xc0) != 0x80;
    return FPoints;
  }

private:
  std::string_view FText;
  std::size_t FByte = 0;
  std::size_t FPoints = 0;
};

// find(): one address at a time, over the text's bytes kept here.
class Finder {
public:
  // The members are initialised in the order of their declaration, and FFinder and FOffsets both
  // look into *FBytes, so FBytes has to stay declared first. PyUnicode_IS_ASCII may be asked of a
  // str only, hence the test of FIsText before it.
  Finder(py::handle aText, bool aSlaac)
      : FBytes(std::make_unique<std::string>(TextBytes(aText))), FIsText(PyUnicode_Check(aText.ptr())),
        FAscii(FIsText && PyUnicode_IS_ASCII(aText.ptr())), FFinder(*FBytes, Mode(aSlaac)), FOffsets(*FBytes) {}

  py::tuple Next() {
    const std::optional<mac::MacMatch> match = FFinder.Next();
    // Python's own signal for the end of an iteration: a for loop over the finder stops here
    // without an error.
    if (!match)
      throw py::stop_iteration();
    std::size_t start = match->offset, end = match->offset + match->length;
    // Offsets are meant to index the object the caller passed. For bytes and for an ASCII str the
    // byte offset already does; only a str with wider characters needs converting.
    if (FIsText && !FAscii) {
      // Start before end, and one match after another: At() needs ascending offsets, so this
      // relies on the matches coming in the order of the text.
      start = FOffsets.At(start);
      end = FOffsets.At(match->offset + match->length);
    }
    return py::make_tuple(match->address, start, end);
  }

private:
  static mac::FindMode Mode(bool aSlaac) { return aSlaac ? mac::FindMode::SlaacAddresses : mac::FindMode::MacAddresses; }
  // On the heap because a Finder is returned by value from _finder and moved. A short std::string
  // keeps its characters inside itself, so as a direct member it would leave both views pointing
  // at the old place after the move.
  std::unique_ptr<std::string> FBytes; // where the finder's view points
  bool FIsText;
  bool FAscii;
  mac::MacAddressFinder FFinder;
  CodePointOffsets FOffsets;
};

// Every match of a text at once, found without the interpreter's lock.
py::list FindAll(py::handle aText, bool aSlaac) {
  // A copy of the text's own, made while the lock is held; the search below then reads no Python
  // memory.
  const std::string bytes = TextBytes(aText);
  std::vector<mac::MacMatch> matches;
  {
    // The lock is taken again at the end of this block, before the list and its tuples are made.
    // Nothing inside may touch a Python object.
    py::gil_scoped_release unlocked;
    mac::MacAddressFinder finder(bytes, aSlaac ? mac::FindMode::SlaacAddresses : mac::FindMode::MacAddresses);
    while (const auto match = finder.Next())
      matches.push_back(*match);
  }
  const bool offsetsInPoints = PyUnicode_Check(aText.ptr()) && !PyUnicode_IS_ASCII(aText.ptr());
  CodePointOffsets offsets(bytes);
  py::list found(matches.size());
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const mac::MacMatch &m = matches[i];
    // Two separate statements fix the order of the calls, start first. As arguments of make_tuple
    // they could be evaluated the other way round, and At() cannot go back.
    const std::size_t start = offsetsInPoints ? offsets.At(m.offset) : m.offset;
    const std::size_t end = offsetsInPoints ? offsets.At(m.offset + m.length) : m.offset + m.length;
    found[i] = py::make_tuple(m.address, start, end);
  }
  return found;
}

// The addresses of a sequence, converted with the lock held.
std::vector<MacAddress> MacsOf(py::iterable aAddresses) {
  std::vector<MacAddress> addresses;
  // Only a sequence can tell its length beforehand. A generator is accepted too and simply grows
  // the vector.
  if (py::isinstance<py::sequence>(aAddresses))
    addresses.reserve(py::len(aAddresses));
  // The first item that is no MAC address raises, and the whole call gives no result. Order and
  // duplicates are kept, so callers can match results to inputs by position.
  for (py::handle item : aAddresses)
    addresses.push_back(ToMac(item));
  return addresses;
}

// Pseudonyms under the key of one key file, as macfmt --pseudonymise gives them.
class PythonPseudonymiser {
public:
  PythonPseudonymiser(const std::string &aKeyFile, bool aKeepVendor) : FKeepVendor(aKeepVendor) {
    std::string error;
    const std::optional<mac::PseudonymKey> key = ReadKeyFile(aKeyFile, error);
    if (!key)
      throw py::value_error(aKeyFile + ": " + error);
    // The pseudonymiser is made from the member, not from the local key, which ends with this
    // constructor.
    FKey = *key;
    FPseudonymiser = std::make_unique<mac::Pseudonymiser>(FKey, aKeepVendor);
  }

  MacAddress Pseudonym(py::handle aAddress) {
    // Converted before FUse is taken, so a bad address raises without having held up other
    // threads.
    const MacAddress address = ToMac(aAddress);
    // Waits for FUse with the interpreter's lock held. That wait ends because Pseudonyms and
    // Rewrite do not ask for the interpreter's lock while they hold FUse.
    const std::lock_guard lock(FUse);
    return FPseudonymiser->Pseudonym(address);
  }

  std::vector<MacAddress> Pseudonyms(py::iterable aAddresses) {
    std::vector<MacAddress> addresses = MacsOf(aAddresses);
    // The order of these two lines matters: locals are destroyed in reverse, so FUse is given back
    // before the interpreter's lock is waited for. Swapped, a thread in Pseudonym and this one
    // could block each other for good.
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(FUse);
    for (MacAddress &address : addresses)
      address = FPseudonymiser->Pseudonym(address);
    return addresses;
  }

  // A text (str or bytes) with every address replaced, in the same kind.
  py::object Rewrite(py::handle aText) {
    const std::string bytes = TextBytes(aText);
    std::string out;
    {
      py::gil_scoped_release unlocked;
      const std::lock_guard lock(FUse);
      // Room for a result somewhat longer than the text, 1,700 bytes for 1,600. It only saves
      // reallocation; the string grows further where needed.
      out.reserve(bytes.size() + bytes.size() / 16);
      FPseudonymiser->Rewrite(bytes, out);
    }
    // The answer is a str for a str; bytes and other buffer objects, such as a bytearray, come
    // back as bytes.
    if (PyUnicode_Check(aText.ptr())) {
      PyObject *text = PyUnicode_DecodeUTF8(out.data(), static_cast<Py_ssize_t>(out.size()), "surrogatepass");
      if (!text)
        throw py::error_already_set();
      return py::reinterpret_steal<py::object>(text);
    }
    return py::bytes(out);
  }

  bool KeepVendor() const { return FKeepVendor; }

private:
  // Declared before FPseudonymiser and so destroyed after it.
  mac::PseudonymKey FKey{};
  bool FKeepVendor;
  std::unique_ptr<mac::Pseudonymiser> FPseudonymiser;
  // The pseudonymiser remembers recent answers: one thread at a time uses it,
  // also while the interpreter's lock is released. Taken after that lock is
  // given up and given back before it is taken again, so the two never wait
  // on each other.
  std::mutex FUse;
};

// Serves any block type whose prefix Written accepts, and writes it like 00:11:22:00:00:00/24.
template <typename Block> std::string BlockText(const Block &aBlock) {
  return Written(aBlock.prefix, mac::MacFormat::Colon) + "/" + std::to_string(aBlock.prefixBits);
}

} // namespace

PYBIND11_MODULE(_tarnwick_mac, m) {
  m.doc() = "MAC addresses and EUI-64s: reading, notations, kinds, vendors, finding in text, pseudonyms";

  py::list notations;
  for (const mac::MacFormat format : mac::AllMacFormats)
    notations.append(std::string(mac::MacFormatName(format)));
  // A tuple, so that Python code cannot change the shared list of names.
  m.attr("NOTATIONS") = py::tuple(notations);

  // Both classes are registered before any method is defined, because their methods and MacBlock's
  // mention each other. pybind11 writes a signature when the method is defined, and a type not yet
  // registered would show there under its C++ name.
  py::class_<MacAddress> macClass(m, "MacAddress", "A MAC address (EUI-48), immutable; ordered by its value.");
  py::class_<Eui64Address> eui64Class(m, "Eui64Address", "An EUI-64 (or IPv6 interface identifier), immutable.");

  py::class_<mac::MacBlock>(m, "MacBlock", "The MAC addresses whose first prefix_bits bits are prefix's.")
      .def(py::init([](py::handle aPrefix, int aBits) {
             // Checked before BlockOf sees the number, so a bad length is a ValueError even when
             // the prefix is no address either.
             if (aBits < 0 || aBits > 48)
               throw py::value_error("a prefix length of 0 to 48 bits, not " + std::to_string(aBits));
             return mac::BlockOf(ToMac(aPrefix), aBits);
           }),
           py::arg("prefix"), py::arg("prefix_bits"))
      .def_readonly("prefix", &mac::MacBlock::prefix)
      .def_readonly("prefix_bits", &mac::MacBlock::prefixBits)
      .def_property_readonly("first", [](const mac::MacBlock &b) { return b.prefix; })
      .def_property_readonly("last", &mac::MacBlock::last)
      .def("__len__", [](const mac::MacBlock &b) { return b.size(); })
      .def("__contains__", [](const mac::MacBlock &b, py::handle a) { return b.contains(ToMac(a)); })
      .def("__str__", &BlockText<mac::MacBlock>)
      .def("__repr__", [](const mac::MacBlock &b) { return "MacBlock('" + BlockText(b) + "')"; })
      .def("__eq__", [](const mac::MacBlock &a, const mac::MacBlock &b) { return a == b; }, py::is_operator())
      .def("__hash__", [](const mac::MacBlock &b) { return HashOf(b.prefix) ^ b.prefixBits; });

  // The constructor hands any object to ToMac, which sorts out the types and words the errors
  // itself. The operators take two MacAddress values; with is_operator, another type yields
  // NotImplemented, so == against a str is False and < raises TypeError.
  macClass
      .def(py::init(&ToMac), py::arg("value"),
           "From an int (0 to 2**48 - 1), a text in any notation parse() reads, or 6 bytes.")
      .def("__str__", [](const MacAddress &a) { return Written(a, mac::MacFormat::Colon); })
      .def("__repr__", [](const MacAddress &a) { return "MacAddress('" + Written(a, mac::MacFormat::Colon) + "')"; })
      .def("format", [](const MacAddress &a, const std::string &n) { return Written(a, FormatNamed(n)); },
           py::arg("notation"), "The address in one of macfmt's notations (NOTATIONS).")
      .def("__format__", [](const MacAddress &a, const std::string &spec) {
        // An f-string without a format spec passes an empty one, which has to give the same text
        // as str().
        return Written(a, spec.empty() ? mac::MacFormat::Colon : FormatNamed(spec));
      })
      .def("__int__", [](const MacAddress &a) { return mac::ToUint64(a); })
      .def("__index__", [](const MacAddress &a) { return mac::ToUint64(a); })
      .def("__bytes__", [](const MacAddress &a) { return py::bytes(reinterpret_cast<const char *>(a.data()), 6); })
      .def("__hash__", &HashOf<MacAddress>)
      .def("__eq__", [](const MacAddress &a, const MacAddress &b) { return a == b; }, py::is_operator())
      .def("__ne__", [](const MacAddress &a, const MacAddress &b) { return a != b; }, py::is_operator())
      .def("__lt__", [](const MacAddress &a, const MacAddress &b) { return a < b; }, py::is_operator())
      .def("__le__", [](const MacAddress &a, const MacAddress &b) { return a <= b; }, py::is_operator())
      .def("__gt__", [](const MacAddress &a, const MacAddress &b) { return a > b; }, py::is_operator())
      .def("__ge__", [](const MacAddress &a, const MacAddress &b) { return a >= b; }, py::is_operator())
      .def(py::pickle([](const MacAddress &a) { return mac::ToUint64(a); },
                      [](std::uint64_t v) { return *mac::MacFromUint64(v & MacMaximum); }))
      .def_property_readonly("kind", &KindOf, "'unicast, universally administered' and the like.")
      .def_property_readonly("multicast", &mac::IsMulticast)
      .def_property_readonly("broadcast", &mac::IsBroadcast)
      .def_property_readonly("locally_administered", &mac::IsLocallyAdministered)
      .def_property_readonly(
          "well_known",
          [](const MacAddress &a) -> std::optional<std::string> {
            // Copies the description into a string of its own; the empty optional below becomes
            // None in Python.
            if (const auto known = mac::FindWellKnownAddress(a))
              return known->description;
            return std::nullopt;
          },
          "The use a protocol reserves the address for, or None.")
      .def_property_readonly("oui", [](const MacAddress &a) { return mac::MaskPrefix(a, mac::OuiBits); },
                             "The address's first three bytes followed by zeros (PostgreSQL's trunc()).")
      .def("mask", [](const MacAddress &a, int bits) { return mac::BlockOf(a, bits).prefix; }, py::arg("prefix_bits"))
      .def("block", [](const MacAddress &a, int bits) { return mac::BlockOf(a, bits); },
           py::arg("prefix_bits") = mac::OuiBits, "The block of prefix_bits bits the address falls in.")
      .def_property_readonly("vendor", [](const MacAddress &a) { return bindings::VendorOf(a); },
                             "The organisation the registry assigned the address's block to, or None.")
      .def_property_readonly("vendor_block", [](const MacAddress &a) { return bindings::VendorBlockOf(a); },
                             "The registry's block that holds the address, or None.")
      .def("eui64", &mac::MacToEui64)
      .def("modified_eui64", &mac::MacToModifiedEui64, "The IPv6 interface identifier (the U/L bit inverted).")
      .def("eui64_set7bit", &mac::MacToEui64WithBit7Set, "The EUI-64 with the U/L bit set (macaddr8_set7bit).")
      .def_property_readonly("link_local", [](const MacAddress &a) { return Written(a, mac::MacFormat::LinkLocal); });

  // The methods mirror MacAddress's, but kind, multicast, locally_administered and the vendor
  // look-ups go through Head(). No conversion between the classes is registered, so a MacAddress
  // and an Eui64Address do not compare equal, whatever their values.
  eui64Class
      .def(py::init(&ToEui64), py::arg("value"), "From an int (0 to 2**64 - 1), an EUI-64's text, or 8 bytes.")
      .def("__str__", [](const Eui64Address &a) { return Written(a, mac::MacFormat::Colon); })
      .def("__repr__",
           [](const Eui64Address &a) { return "Eui64Address('" + Written(a, mac::MacFormat::Colon) + "')"; })
      .def("format", [](const Eui64Address &a, const std::string &n) { return Written(a, FormatNamed(n)); },
           py::arg("notation"))
      .def("__format__", [](const Eui64Address &a, const std::string &spec) {
        return Written(a, spec.empty() ? mac::MacFormat::Colon : FormatNamed(spec));
      })
      .def("__int__", [](const Eui64Address &a) { return mac::ToUint64(a); })
      .def("__index__", [](const Eui64Address &a) { return mac::ToUint64(a); })
      .def("__bytes__", [](const Eui64Address &a) { return py::bytes(reinterpret_cast<const char *>(a.data()), 8); })
      .def("__hash__", &HashOf<Eui64Address>)
      .def("__eq__", [](const Eui64Address &a, const Eui64Address &b) { return a == b; }, py::is_operator())
      .def("__ne__", [](const Eui64Address &a, const Eui64Address &b) { return a != b; }, py::is_operator())
      .def("__lt__", [](const Eui64Address &a, const Eui64Address &b) { return a < b; }, py::is_operator())
      .def("__le__", [](const Eui64Address &a, const Eui64Address &b) { return a <= b; }, py::is_operator())
      .def("__gt__", [](const Eui64Address &a, const Eui64Address &b) { return a > b; }, py::is_operator())
      .def("__ge__", [](const Eui64Address &a, const Eui64Address &b) { return a >= b; }, py::is_operator())
      .def(py::pickle([](const Eui64Address &a) { return mac::ToUint64(a); },
                      [](std::uint64_t v) { return mac::Eui64FromUint64(v); }))
      .def_property_readonly("kind", [](const Eui64Address &a) { return KindOf(Head(a)); })
      .def_property_readonly("multicast", [](const Eui64Address &a) { return mac::IsMulticast(Head(a)); })
      .def_property_readonly("locally_administered",
                             [](const Eui64Address &a) { return mac::IsLocallyAdministered(Head(a)); })
      .def_property_readonly("mac", &mac::MacFromEui64,
                             "The MAC address it was formed from (ff:fe in its middle), or None.")
      .def("set7bit", &mac::Eui64WithBit7Set, "The EUI-64 with the U/L bit set (macaddr8_set7bit).")
      .def("mask", [](const Eui64Address &a, int bits) { return mac::BlockOf(a, bits).prefix; },
           py::arg("prefix_bits"))
      .def_property_readonly("vendor", [](const Eui64Address &a) { return bindings::VendorOf(Head(a)); })
      .def_property_readonly("vendor_block", [](const Eui64Address &a) { return bindings::VendorBlockOf(Head(a)); });

  m.def("parse", &Parse, py::arg("text"),
        "The MAC address or EUI-64 that text (str or bytes) holds, in any notation macfmt reads; "
        "ValueError saying why otherwise.");

  // Has no constructor for Python: objects come from _finder alone. It is its own iterator, so it
  // can be walked once.
  py::class_<Finder>(m, "_Finder")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &Finder::Next);
  m.def("_finder", [](py::handle text, bool slaac) { return Finder(text, slaac); }, py::arg("text"),
        py::arg("slaac") = false);
  // Converts its matches in one go with the lock released during the search, where _Finder
  // searches a step at a time with the lock held.
  m.def("_find_all", &FindAll, py::arg("text"), py::arg("slaac") = false);

  m.def(
      "parse_many",
      [](py::iterable texts) {
        std::vector<std::string> bytes;
        // Gathers copies of the texts while the lock is held. An item that is neither text nor
        // bytes raises TypeError here for the whole call, unlike an unreadable text, which only
        // yields None.
        for (py::handle text : texts)
          bytes.push_back(TextBytes(text));
        // Starts as one empty optional for each text, so a result stays at the position of its
        // text.
        std::vector<std::optional<Identifier>> ids(bytes.size());
        {
          py::gil_scoped_release unlocked;
          for (std::size_t i = 0; i < bytes.size(); ++i)
            ids[i] = ReadIdentifier(bytes[i]);
        }
        // Turned into Python objects only after this return, when the lock is held again.
        return ids;
      },
      py::arg("texts"), "parse() of each text, None where a text holds no address.");
  m.def(
      "format_many",
      [](py::iterable addresses, const std::string &notation) {
        // Looked up before the addresses are read, so an unknown notation raises even for an empty
        // list.
        const mac::MacFormat format = FormatNamed(notation);
        const std::vector<MacAddress> macs = MacsOf(addresses);
        // One flat buffer with a slot of MacFormatMaxLength characters for each address: the third
        // text starts at 2 * MacFormatMaxLength. The loop without the lock then allocates nothing.
        // The lengths are kept in one byte each, so a notation must not exceed 255 characters.
        std::vector<char> texts(macs.size() * mac::MacFormatMaxLength);
        std::vector<std::uint8_t> lengths(macs.size());
        {
          py::gil_scoped_release unlocked;
          for (std::size_t i = 0; i < macs.size(); ++i)
            lengths[i] =
                static_cast<std::uint8_t>(mac::WriteMacFormat(macs[i], format, &texts[i * mac::MacFormatMaxLength]));
        }
        py::list out(macs.size());
        // Each str is made from its slot and length, since the slots are not NUL-terminated.
        for (std::size_t i = 0; i < macs.size(); ++i)
          out[i] = py::str(&texts[i * mac::MacFormatMaxLength], lengths[i]);
        return out;
      },
      py::arg("addresses"), py::arg("notation"));
  // MacsOf reads the Python objects with the lock held; VendorsOf gives it up only for the
  // look-ups themselves.
  m.def(
      "vendors",
      [](py::iterable addresses) { return bindings::VendorsOf(MacsOf(addresses)); }, py::arg("addresses"),
      "The vendor of each address (None where it has none), looked up without the interpreter's lock.");

  // The mutex makes a PythonPseudonymiser neither copyable nor movable, so Python holds the one
  // object by pointer and threads that share it share its lock.
  py::class_<PythonPseudonymiser>(m, "Pseudonymiser",
                                  "Keyed pseudonyms under the key of a key file (macfmt --new-key), "
                                  "the same as macfmt --pseudonymise gives.")
      .def(py::init<const std::string &, bool>(), py::arg("key_file"), py::arg("keep_vendor") = false)
      .def_property_readonly("keep_vendor", &PythonPseudonymiser::KeepVendor)
      .def("pseudonym", &PythonPseudonymiser::Pseudonym, py::arg("address"))
      .def("pseudonyms", &PythonPseudonymiser::Pseudonyms, py::arg("addresses"))
      .def("rewrite", &PythonPseudonymiser::Rewrite, py::arg("text"),
           "text (str or bytes) with every address found replaced by its pseudonym in the notation it was "
           "written in.");
  m.def(
      "new_key_file",
      [](const std::string &path) {
        std::string error;
        if (!CreateKeyFile(path, error))
          throw py::value_error(path + ": " + error);
      },
      py::arg("path"), "Makes a key file with a new random key (mode 0600), as macfmt --new-key; never replaces one.");

  // Comes after MacAddress and MacBlock are registered, since VendorBlock hands out both in its
  // properties.
  bindings::AddVendorBindings(m);
}
