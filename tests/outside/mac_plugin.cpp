// A shared object outside the project (a program's plugin, a language's
// module) with the installed MAC library inside it. Where the static
// libraries are what is installed they are linked into it, which needs them
// compiled as position-independent code. Built with MAC_PLUGIN_QT it takes
// in the Qt layer (and the support library) too.
#include <tarnwick-mac/MacLenientReading.h>
#include <tarnwick-mac/MacWriting.h>
#ifdef MAC_PLUGIN_QT
#include <tarnwick-mac/MacWindowNotation.h>
#endif

#include <cstring>

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// aText in Cisco's notation into aOut (room for 25 bytes and a NUL); 0 when
// aText is no address.
PLUGIN_EXPORT int mac_plugin_cisco(const char *aText, char *aOut) {
  const auto address = mac::ParseMacAddressLenient(aText);
  if (!address)
    return 0;
  aOut[mac::WriteMacFormat(*address, mac::MacFormat::Cisco, aOut)] = '\0';
  return 1;
}

#ifdef MAC_PLUGIN_QT
// aText as the window writes it with dashes in upper case, through the Qt layer.
PLUGIN_EXPORT int mac_plugin_window(const char *aText, char *aOut) {
  const auto address = mac::ParseMacAddress(QString::fromUtf8(aText));
  if (!address)
    return 0;
  const QByteArray text = mac::FormatMacAddress(*address, mac::mnDashUpper).toUtf8();
  std::memcpy(aOut, text.constData(), static_cast<std::size_t>(text.size()) + 1);
  return 1;
}
#endif
