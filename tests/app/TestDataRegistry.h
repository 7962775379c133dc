// While it lives, the input field's hint reads the registry files of a
// folder (by default the small registry of the test data), parsed in memory
// with no index file written, rather than the user's registry and cache.
// Declared before the window in a fixture, it is in force from the window's
// start to its end.
#pragma once

#include "InputFieldHint.h"

#include <QString>
#include <QtGlobal>

class TestDataRegistry {
public:
  explicit TestDataRegistry(const QString &aFolder = TestDataFolder())
      : FPrevious(SetInputHintRegistryOptions(OptionsFor(aFolder))) {}
  ~TestDataRegistry() { SetInputHintRegistryOptions(std::move(FPrevious)); }
  TestDataRegistry(const TestDataRegistry &) = delete;
  TestDataRegistry &operator=(const TestDataRegistry &) = delete;

private:
  static QString TestDataFolder() { return qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/vendors"); }
  static mac::VendorRegistryOptions OptionsFor(const QString &aFolder) {
    mac::VendorRegistryOptions options;
    options.registryFolder = aFolder;
    options.useIndexFile = false;
    return options;
  }

  mac::VendorRegistryOptions FPrevious;
};
