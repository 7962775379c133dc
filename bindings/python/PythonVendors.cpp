// The Python module's vendors: the core's vendor data (the registry files
// this machine has, the freshest of each registry, the index in the user's
// cache folder), asked as macfmt asks it, the answers handed out as shared
// str objects so that a million look-ups make no million strings.
#include "PythonVendors.h"

#include "VendorData.h"
#include "VendorRegistryKind.h"

#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace py = pybind11;

namespace bindings {

namespace {

// One opening of the vendor data, with one str per organisation. Held by
// shared pointers, so that a look-up without the interpreter's lock keeps
// the data it asks alive while another thread turns to other files. The
// data remembers the index pages it has read: one thread at a time asks it
// (the lock taken after the interpreter's is given up, never the other way).
struct OpenRegistry {
  explicit OpenRegistry(mac::VendorDataOptions aOptions) : data(std::move(aOptions)) {}
  mac::VendorData data;
  std::mutex use;
  std::unordered_map<std::string, py::object> names;

  py::object Name(const std::string &aName) {
    auto [at, added] = names.try_emplace(aName);
    if (added)
      at->second = py::str(aName);
    return at->second;
  }

  // The name of a block answered before, found by the block's prefix and
  // length without hashing its text: a table of recent blocks (names owns
  // the objects).
  struct Recent {
    std::uint64_t block = ~std::uint64_t{0};
    PyObject *name = nullptr;
  };
  std::vector<Recent> recent = std::vector<Recent>(1 << 14);

  py::object NameOf(const mac::RegistryBlock &aBlock) {
    const std::uint64_t key = mac::ToUint64(aBlock.prefix) << 8 | static_cast<std::uint64_t>(aBlock.prefixBits);
    Recent &slot = recent[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 50)];
    if (slot.block != key) {
      slot.block = key;
      slot.name = Name(aBlock.organisation).ptr();
    }
    return py::reinterpret_borrow<py::object>(slot.name);
  }
};

struct Registry {
  mac::VendorDataOptions options;
  std::shared_ptr<OpenRegistry> open;
};

// Lives as long as the interpreter and is never destroyed after it: its str
// objects may not outlive it.
Registry &TheRegistry() {
  static Registry *registry = new Registry;
  return *registry;
}

// The registry in use, opened on the first question. With the interpreter's
// lock held, as every caller has it: use_registry() cannot drop it meanwhile.
OpenRegistry &Opened() {
  Registry &registry = TheRegistry();
  if (!registry.open)
    registry.open = std::make_shared<OpenRegistry>(registry.options);
  return *registry.open;
}

// The same, shared, for work done without the interpreter's lock.
std::shared_ptr<OpenRegistry> Open() {
  Opened();
  return TheRegistry().open;
}

struct PyVendorBlock {
  std::string organisation;
  std::string registry;
  mac::MacBlock block;
  std::string assignment;
  std::vector<std::string> alsoListed;
};

std::optional<mac::RegistryBlock> Answer(OpenRegistry &aOpen, const mac::MacAddress &aAddress) {
  return mac::AnswerVendor(aOpen.data, aAddress).block;
}

} // namespace

py::object VendorOf(const mac::MacAddress &aAddress) {
  OpenRegistry &open = Opened();
  std::optional<mac::RegistryBlock> block;
  {
    const std::lock_guard lock(open.use);
    block = Answer(open, aAddress);
  }
  return block ? open.NameOf(*block) : py::none();
}

py::object VendorBlockOf(const mac::MacAddress &aAddress) {
  OpenRegistry &open = Opened();
  std::optional<mac::RegistryBlock> block;
  {
    const std::lock_guard lock(open.use);
    block = Answer(open, aAddress);
  }
  if (!block)
    return py::none();
  return py::cast(PyVendorBlock{block->organisation, std::string(mac::RegistryKindName(block->registry)),
                                mac::MacBlock{block->prefix, block->prefixBits}, block->assignment(),
                                block->alsoListed});
}

py::list VendorsOf(const std::vector<mac::MacAddress> &aAddresses) {
  const std::shared_ptr<OpenRegistry> open = Open();
  // Each address's organisation as a number into the blocks' names met in this call.
  std::vector<std::string> met;
  std::vector<int> found(aAddresses.size(), -1);
  {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(open->use);
    // Keyed by the block (its prefix and length), which names one organisation.
    std::unordered_map<std::uint64_t, int> numbers;
    for (std::size_t i = 0; i < aAddresses.size(); ++i)
      if (std::optional<mac::RegistryBlock> block = Answer(*open, aAddresses[i])) {
        const std::uint64_t key =
            mac::ToUint64(block->prefix) << 8 | static_cast<std::uint64_t>(block->prefixBits);
        const auto [at, added] = numbers.try_emplace(key, static_cast<int>(met.size()));
        if (added)
          met.push_back(std::move(block->organisation));
        found[i] = at->second;
      }
  }
  std::vector<py::object> names;
  names.reserve(met.size());
  for (const std::string &name : met)
    names.push_back(open->Name(name));
  py::list vendors(aAddresses.size());
  for (std::size_t i = 0; i < aAddresses.size(); ++i)
    vendors[i] = found[i] < 0 ? py::none() : names[static_cast<std::size_t>(found[i])];
  return vendors;
}

void AddVendorBindings(py::module_ &aModule) {
  py::class_<PyVendorBlock>(aModule, "VendorBlock", "A block of the IEEE registries and its organisation.")
      .def_readonly("organisation", &PyVendorBlock::organisation)
      .def_readonly("registry", &PyVendorBlock::registry, "'MA-L', 'MA-M', 'MA-S' or 'IAB'.")
      .def_readonly("assignment", &PyVendorBlock::assignment, "As the registry writes it: '70B3D5F2F'.")
      .def_readonly("block", &PyVendorBlock::block)
      .def_readonly("also_listed", &PyVendorBlock::alsoListed,
                    "Other organisations the registry lists for this very block.")
      .def_property_readonly("prefix", [](const PyVendorBlock &b) { return b.block.prefix; })
      .def_property_readonly("prefix_bits", [](const PyVendorBlock &b) { return b.block.prefixBits; })
      .def("__repr__", [](const PyVendorBlock &b) {
        return "VendorBlock(" + py::repr(py::str(b.organisation)).cast<std::string>() + ", " + b.registry + " " +
               b.assignment + ")";
      });
  aModule.def(
      "use_registry",
      [](std::optional<std::string> folder, std::optional<std::string> cacheFolder, bool index) {
        Registry &registry = TheRegistry();
        registry.options = mac::VendorDataOptions{};
        registry.options.registryFolder = folder.value_or(std::string());
        registry.options.cacheFolder = cacheFolder.value_or(std::string());
        registry.options.useIndexFile = index;
        registry.open.reset();
      },
      py::arg("folder") = py::none(), py::arg("cache_folder") = py::none(), py::arg("index") = true,
      "Reads the registry files (oui.csv, mam.csv, oui36.csv, iab.csv) from folder from now on, or, with "
      "None, from where macfmt finds them; the index in cache_folder (default the user's cache), or none.");
  aModule.def(
      "registry_problems",
      []() {
        OpenRegistry &open = Opened();
        const std::lock_guard lock(open.use);
        return open.data.problems();
      },
      "Each registry file that is missing or damaged, with why.");
  aModule.def(
      "registry_date",
      []() {
        OpenRegistry &open = Opened();
        const std::lock_guard lock(open.use);
        return mac::FormatRegistryDate(open.data.dataDateMs());
      },
      "The date of the newest registry file in use, 'YYYY-MM-DD', or '' when there is none.");
}

} // namespace bindings
