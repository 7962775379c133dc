// The vendors of the Python module: one registry per process, opened on the
// first question, and the Python objects made of its answers.
#pragma once

#include "MacAddress.h"

#include <pybind11/pybind11.h>

#include <vector>

namespace bindings {

// The organisation's name (one str object per organisation), or None.
pybind11::object VendorOf(const mac::MacAddress &aAddress);
// The VendorBlock that holds aAddress, or None.
pybind11::object VendorBlockOf(const mac::MacAddress &aAddress);
// VendorOf for each address, looked up with the interpreter's lock released.
pybind11::list VendorsOf(const std::vector<mac::MacAddress> &aAddresses);

// The class VendorBlock and the module's registry functions.
void AddVendorBindings(pybind11::module_ &aModule);

} // namespace bindings
