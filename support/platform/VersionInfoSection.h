// The name of the ELF section that holds a module's version information:
// the build puts the resource there (versionresource/VersionResourceFormat.h)
// and VersionInfo.h reads it back. A string literal, for the section
// attribute; nothing else here, so that generated sources stay small.
#pragma once

#define VERSION_RESOURCE_SECTION_NAME ".version_resource"
