// MAC_EXPORT marks what the shared MAC libraries export: the declarations of
// the installed headers. Everything else in them stays local (they are built
// with hidden visibility); MAC_LOCAL keeps a private part of an exported class
// local too. A static library and its users ignore both marks.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define MAC_EXPORT __attribute__((visibility("default")))
#define MAC_LOCAL __attribute__((visibility("hidden")))
#else
#define MAC_EXPORT
#define MAC_LOCAL
#endif
