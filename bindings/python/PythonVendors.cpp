// The Python module's vendors: the IEEE registry files read into the core's
// vendor table on the first question, the answers handed out as shared str
// objects so that a million look-ups make no million strings.
#include "PythonVendors.h"

#include "VendorTable.h"

#include <pybind11/stl.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>

namespace py = pybind11;

namespace bindings {

namespace {

// One reading of the registry: the table, what went wrong, and one str per
// organisation keyed by where its name lies in the table. Held by shared
// pointers, so that a look-up without the interpreter's lock keeps the table
// it looks in alive while another thread turns to other files.
struct LoadedRegistry {
  mac::VendorTable table;
  std::vector<std::string> problems;
  std::unordered_map<const char *, py::object> names;

  py::object Name(std::string_view aName) {
    auto [at, added] = names.try_emplace(aName.data());
    if (added)
      at->second = py::str(aName.data(), aName.size());
    return at->second;
  }
};

struct Registry {
  std::string folder = "/usr/share/ieee-data";
  std::shared_ptr<LoadedRegistry> loaded;
};

// Lives as long as the interpreter and is never destroyed after it: its str
// objects may not outlive it.
Registry &TheRegistry() {
  static Registry *registry = new Registry;
  return *registry;
}

// The registry in use, read on the first question (with the lock held).
std::shared_ptr<LoadedRegistry> Loaded() {
  Registry &registry = TheRegistry();
  if (!registry.loaded) {
    auto loaded = std::make_shared<LoadedRegistry>();
    for (const char *name : {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"}) {
      const std::string path = registry.folder + "/" + name;
      std::ifstream file(path, std::ios::binary);
      if (!file) {
        loaded->problems.push_back(path + ": missing");
        continue;
      }
      std::ostringstream text;
      text << file.rdbuf();
      if (loaded->table.AddCsv(text.str()).taken == 0)
        loaded->problems.push_back(path + ": no registry entries");
    }
    registry.loaded = std::move(loaded);
  }
  return registry.loaded;
}

struct PyVendorBlock {
  std::string organisation;
  std::string registry;
  mac::MacBlock block;
  std::string assignment;
};

} // namespace

py::object VendorOf(const mac::MacAddress &aAddress) {
  LoadedRegistry &loaded = *Loaded();
  const std::optional<mac::VendorTableBlock> block = loaded.table.lookup(aAddress);
  return block ? loaded.Name(block->organisation) : py::none();
}

py::object VendorBlockOf(const mac::MacAddress &aAddress) {
  const std::optional<mac::VendorTableBlock> block = Loaded()->table.lookup(aAddress);
  if (!block)
    return py::none();
  return py::cast(PyVendorBlock{std::string(block->organisation), std::string(block->registry),
                                mac::MacBlock{block->prefix, block->prefixBits}, block->assignment()});
}

py::list VendorsOf(const std::vector<mac::MacAddress> &aAddresses) {
  const std::shared_ptr<LoadedRegistry> loaded = Loaded();
  const mac::VendorTable &table = loaded->table;
  std::vector<const char *> found(aAddresses.size());
  std::vector<std::uint32_t> sizes(aAddresses.size());
  {
    py::gil_scoped_release unlocked;
    for (std::size_t i = 0; i < aAddresses.size(); ++i)
      if (const std::optional<mac::VendorTableBlock> block = table.lookup(aAddresses[i])) {
        found[i] = block->organisation.data();
        sizes[i] = static_cast<std::uint32_t>(block->organisation.size());
      }
  }
  py::list vendors(aAddresses.size());
  for (std::size_t i = 0; i < aAddresses.size(); ++i)
    vendors[i] = found[i] ? loaded->Name(std::string_view(found[i], sizes[i])) : py::none();
  return vendors;
}

void AddVendorBindings(py::module_ &aModule) {
  py::class_<PyVendorBlock>(aModule, "VendorBlock", "A block of the IEEE registries and its organisation.")
      .def_readonly("organisation", &PyVendorBlock::organisation)
      .def_readonly("registry", &PyVendorBlock::registry, "'MA-L', 'MA-M', 'MA-S' or 'IAB'.")
      .def_readonly("assignment", &PyVendorBlock::assignment, "As the registry writes it: '70B3D5F2F'.")
      .def_readonly("block", &PyVendorBlock::block)
      .def_property_readonly("prefix", [](const PyVendorBlock &b) { return b.block.prefix; })
      .def_property_readonly("prefix_bits", [](const PyVendorBlock &b) { return b.block.prefixBits; })
      .def("__repr__", [](const PyVendorBlock &b) {
        return "VendorBlock(" + py::repr(py::str(b.organisation)).cast<std::string>() + ", " + b.registry + " " +
               b.assignment + ")";
      });
  aModule.def(
      "use_registry",
      [](const std::string &folder) {
        Registry &registry = TheRegistry();
        registry.folder = folder;
        registry.loaded.reset();
      },
      py::arg("folder"), "Reads the registry files (oui.csv, mam.csv, oui36.csv, iab.csv) from folder from now on.");
  aModule.def(
      "registry_problems",
      []() {
        return Loaded()->problems;
      },
      "Each registry file that is missing or damaged, with why.");
}

} // namespace bindings
