// The input field's tooltip and accessible description follow its text: the
// stored texts first, then what the window's reading makes of the text
// (MacReadingHint.h) and, for an address, its vendor from the registry. The
// field, its reading and the other fields are left as they are.
//
// The registry is opened on first need: the first address that may have a
// vendor, never while the window starts. Opening it reads the registry's
// index (building it once from the registry files when it is missing or
// stale, tens of milliseconds), all on the GUI thread. A missing or damaged
// registry only leaves the vendor out.
#pragma once

#include "VendorRegistry.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLineEdit;

// Where the window's vendor registry is looked for: the registry's defaults
// unless set. Taken when a registry is opened, so it applies to windows
// whose registry is not open yet; tests point it at a folder of their own.
// Returns the previous options.
mac::VendorRegistryOptions SetInputHintRegistryOptions(mac::VendorRegistryOptions aOptions);

class InputFieldHint : public QObject {
  Q_OBJECT
public:
  // Follows aField's text from now on; aField's stored tooltip and accessible
  // description stay what it shows for the empty text. Owned by aField.
  explicit InputFieldHint(QLineEdit *aField);
  ~InputFieldHint() override;

  // Whether the vendor registry has been opened.
  bool registryOpened() const { return FRegistry != nullptr; }

private:
  void update();
  // What the hint adds for aText, one short line each, as the tooltip and the
  // accessible description say it; none for the empty text.
  struct Lines {
    QStringList toolTip;
    QStringList description;
  };
  Lines lines(const QString &aText);
  // The vendor line for an address that may have a vendor; empty when the
  // registry has nothing to say.
  QString vendorLine(const mac::MacAddress &aAddress);

  QLineEdit *FField;
  QString FStoredToolTip;
  QString FStoredDescription;
  QString FExplainedText;
  bool FExplainedOnce = false;
  std::unique_ptr<mac::VendorRegistry> FRegistry;
  bool FRegistryHasBlocks = false;
};
