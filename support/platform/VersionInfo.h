// The version information that a module file carries: on Linux the bytes of
// the ELF section VERSION_RESOURCE_SECTION_NAME (VersionInfoSection.h),
// which the build puts there.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A larger version-information section is taken for damage.
inline constexpr qint64 MaxVersionInfoSize = qint64(1) << 20;

// The version information of aModuleFile; empty when the file cannot be
// read, is no ELF file, is damaged (cut short, offsets or sizes outside the
// file) or has no such section. Reads only the headers and that section;
// never raises.
QByteArray ReadVersionInfo(const QString &aModuleFile);
// The same for a module file's bytes held in memory.
QByteArray ReadVersionInfoFromImage(const QByteArray &aModuleImage);

} // namespace platform
