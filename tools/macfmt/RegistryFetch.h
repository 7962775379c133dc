// One download of a registry file for --update-registry: a URL (http://,
// https:// or file://) written to an open file, asked conditionally so that
// an unchanged file costs no transfer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace macfmt {

struct FetchRequest {
  std::string url;
  int outputFd = -1;                       // the body is written here
  std::string ifNoneMatch;                 // the ETag of the copy held; empty: none
  std::optional<std::int64_t> ifModifiedSince; // the copy held dates from (seconds since 1970); asked without an ETag
  std::uint64_t maxBytes = 0;              // a larger body is refused
  std::string progressLabel;               // non-empty: a progress bar on standard error (a terminal)
};

struct FetchResult {
  enum class Outcome { Fetched, NotModified, Failed };
  Outcome outcome = Outcome::Failed;
  std::string error;                   // Failed: why, in a few words
  std::string etag;                    // the server's ETag, when it sent one
  std::optional<std::int64_t> modified; // the server's Last-Modified (or the file's time), when known
  std::uint64_t bytes = 0;             // the body's length
};

// Fetches aRequest.url: HTTPS against the system's certificate authorities
// (or the bundle that CURL_CA_BUNDLE names), redirects only to http(s),
// time-outs on connecting and on a stalled transfer. Never throws.
FetchResult Fetch(const FetchRequest &aRequest);

} // namespace macfmt
