// The input field's tooltip and accessible description.
#include "InputFieldHint.h"

#include "MacKinds.h"
#include "MacReadingHint.h"
#include "MacWindowNotation.h"

#include <QLineEdit>

#include <string_view>

namespace {

// Explains the field's text in its tooltip and accessible description. Each text change runs
// update, which has lines turn the text into hint lines and appends them to the texts stored at
// construction, or restores those when there are none. For an address, lines asks vendorLine,
// which opens the registry on first need and keeps it. The options held here are read only at that
// opening.
mac::VendorRegistryOptions &registryOptions() {
  static mac::VendorRegistryOptions options;
  return options;
}

QString fromUtf8(const std::string &aText) {
  return QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size()));
}

// A hint line as a sentence of the accessible description.
QString asSentence(QString aLine) {
  // An empty line has no first character to index. "vendor: A" becomes "Vendor: A." and a line
  // that already ends in a full stop gets no second one.
  if (!aLine.isEmpty())
    aLine[0] = aLine[0].toUpper();
  if (!aLine.endsWith(u'.'))
    aLine += u'.';
  return aLine;
}

} // namespace

mac::VendorRegistryOptions SetInputHintRegistryOptions(mac::VendorRegistryOptions aOptions) {
  mac::VendorRegistryOptions previous = std::move(registryOptions());
  registryOptions() = std::move(aOptions);
  return previous;
}

// Only connects: a text already in the field is not explained until its next change.
InputFieldHint::InputFieldHint(QLineEdit *aField)
    : QObject(aField), FField(aField), FStoredToolTip(aField->toolTip()),
      FStoredDescription(aField->accessibleDescription()) {
  connect(aField, &QLineEdit::textChanged, this, &InputFieldHint::update);
}

InputFieldHint::~InputFieldHint() = default;

void InputFieldHint::update() {
  // The window's own rewrite of the field runs this again from within the
  // first change; the text it leaves is explained once.
  const QString text = FField->text();
  // FExplainedText starts out empty, so without the flag a first call with an empty text would
  // pass for one already explained.
  if (FExplainedOnce && text == FExplainedText)
    return;
  FExplainedOnce = true;
  FExplainedText = text;

  const Lines hint = lines(text);
  if (hint.toolTip.isEmpty()) {
    FField->setToolTip(FStoredToolTip);
    FField->setAccessibleDescription(FStoredDescription);
    return;
  }
  FField->setToolTip(FStoredToolTip + u'\n' + hint.toolTip.join(u'\n'));
  QStringList sentences;
  for (const QString &line : hint.description)
    sentences << asSentence(line);
  FField->setAccessibleDescription(FStoredDescription + u' ' + sentences.join(u' '));
}

InputFieldHint::Lines InputFieldHint::lines(const QString &aText) {
  // The view borrows aText's buffer and copies nothing, so it must not outlive aText.
  const std::u16string_view text(reinterpret_cast<const char16_t *>(aText.utf16()),
                                 static_cast<std::size_t>(aText.size()));
  const mac::WindowReadingHint hint = mac::ExplainWindowReading(text);
  Lines result;
  if (hint.address) {
    if (const QString vendor = vendorLine(*hint.address); !vendor.isEmpty())
      result.toolTip << vendor;
    else if (!hint.noVendor.empty())
      result.toolTip << QStringLiteral("vendor: ") + fromUtf8(hint.noVendor);
    result.toolTip << fromUtf8(hint.kind);
    if (!hint.use.empty())
      result.toolTip << fromUtf8(hint.use);
    result.description = result.toolTip;
  } else if (!hint.reason.empty()) {
    const QString reason = fromUtf8(hint.reason);
    result.toolTip << reason;
    // The description states the verdict before the reason; the tooltip shows the reason alone.
    result.description << QStringLiteral("not an address: ") + reason;
    if (hint.lenient) {
      const QString lenient =
          QStringLiteral("macfmt reads it as ") + mac::FormatMacAddress(*hint.lenient, mac::mnDashLower);
      result.toolTip << lenient;
      result.description << lenient;
    }
  }
  return result;
}

QString InputFieldHint::vendorLine(const mac::MacAddress &aAddress) {
  // Broadcast and the all-zero address are no vendor's: the registry need
  // not be opened for them.
  if (mac::IsBroadcast(aAddress) || mac::IsNullAddress(aAddress))
    return {};
  // Nothing here may reach the user as an error: without a vendor the
  // tooltip still says what it knows.
  try {
    // When opening throws, FRegistry stays null and the next address that gets this far tries
    // again.
    if (!FRegistry) {
      FRegistry = std::make_unique<mac::VendorRegistry>(registryOptions());
      // One source that is present and has entries is enough to make lookups worthwhile.
      for (const mac::VendorSource &source : FRegistry->sources())
        FRegistryHasBlocks |= source.present && source.entries > 0;
    }
    if (!FRegistryHasBlocks)
      return {};
    const mac::VendorAnswer answer = mac::AnswerVendor(FRegistry->data(), aAddress);
    if (answer.noVendorReason)
      return QStringLiteral("vendor: ") + fromUtf8(std::string(*answer.noVendorReason));
    if (!answer.block)
      return QStringLiteral("vendor: not in the registry of %1")
          .arg(fromUtf8(mac::FormatRegistryDate(FRegistry->data().dataDateMs())));
    QString organisations = fromUtf8(answer.block->organisation);
    for (const std::string &other : answer.block->alsoListed)
      organisations += QStringLiteral(" / ") + fromUtf8(other);
    // The three values go in with one arg call, so a "%2" inside an organisation's name is not
    // taken for a placeholder.
    return QStringLiteral("vendor: %1 (%2 %3)")
        .arg(organisations, mac::VendorRegistryName(answer.block->registry),
             fromUtf8(mac::WriteBlockPrefix(answer.block->prefix, answer.block->prefixBits)));
  } catch (const std::exception &) {
    // With the registry already open, the flag is not computed again, so one failed lookup ends
    // the vendor lines for this field.
    FRegistryHasBlocks = false;
    return {};
  }
}
