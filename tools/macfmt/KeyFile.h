// The key file of macfmt's pseudonyms: made once with a new random key,
// read with its rights checked (a key that others may read is no secret).
#pragma once

#include "MacPseudonym.h"

#include <optional>
#include <string>

// The key in aPath; nothing and aError set when it cannot be read, is not a
// regular file, belongs to another user than the one macfmt runs as (root
// too), may be read or written by the group or others, or holds no key
// (damaged or foreign).
std::optional<mac::PseudonymKey> ReadKeyFile(const std::string &aPath, std::string &aError);

// Writes a new key of 32 bytes from the system's random source to aPath
// with mode 0600, whole or not at all: it is written to a file without a
// name in aPath's folder (O_TMPFILE; a temporary name where the file system
// has none), put on the disk, then linked to aPath, which never replaces a
// file that is there; killed at any moment it leaves nothing behind. False
// and aError set when it could not be made.
bool CreateKeyFile(const std::string &aPath, std::string &aError);
