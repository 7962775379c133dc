// Reads values out of an encoded version resource (the format of
// VersionResourceFormat.h) by their path, as the version-information query
// of the system the callers were written for does.
#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>

namespace versionresource {

// The value of the block that aPath leads to: "\VarFileInfo\Translation",
// "\StringFileInfo\0409fde9\CompanyName". The parts of the path are separated
// by backslashes (empty parts are ignored, so "\" is the root block) and keys
// compare without regard to ASCII letter case. Nothing when aResource does
// not start with the format's magic, when the path leads nowhere, or when a
// block on the way is damaged (a length that reaches outside its parent).
// Reads nothing outside aResource and takes time in proportion to its size.
std::optional<QByteArray> QueryValue(const QByteArray &aResource, QStringView aPath);

} // namespace versionresource
