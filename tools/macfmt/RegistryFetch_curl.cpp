// The downloads of --update-registry over libcurl.
#include "RegistryFetch.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unistd.h>

namespace macfmt {

namespace {

// A connection that takes longer than this is given up; so is a transfer
// slower than lowSpeedBytes a second for lowSpeedSeconds.
constexpr long connectSeconds = 30;
constexpr long lowSpeedBytes = 512;
constexpr long lowSpeedSeconds = 60;

// What the libcurl callbacks share with Fetch. They get only a pointer to it, and Fetch reads
// tooLarge and writeError afterwards to tell why a transfer ended. It points at Fetch's parameter
// and local result, so it must not outlive that call.
struct Transfer {
  const FetchRequest *request = nullptr;
  FetchResult *result = nullptr;
  bool tooLarge = false;
  std::string writeError;
  curl_off_t shownPercent = -1;
};

// write() may take fewer bytes than asked, so the loop moves on by what was taken and retries when
// a signal interrupts it. On failure part of the data may already be written.
bool writeAll(int aFd, const char *aData, std::size_t aSize, std::string &aError) {
  while (aSize > 0) {
    const ssize_t written = ::write(aFd, aData, aSize);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      aError = std::strerror(errno);
      return false;
    }
    aData += written;
    aSize -= static_cast<std::size_t>(written);
  }
  return true;
}

std::size_t onBody(char *aData, std::size_t aSize, std::size_t aCount, void *aTransfer) {
  Transfer &transfer = *static_cast<Transfer *>(aTransfer);
  const std::size_t size = aSize * aCount;
  // Checked before writing, so the output never grows past maxBytes: with a limit of 100 and 90
  // bytes written, a piece of 20 is refused whole. The bytes counted are those after
  // decompression, which the announced length does not tell.
  if (transfer.result->bytes + size > transfer.request->maxBytes) {
    transfer.tooLarge = true;
    return 0; // ends the transfer
  }
  if (!writeAll(transfer.request->outputFd, aData, size, transfer.writeError))
    return 0;
  transfer.result->bytes += size;
  return size;
}

std::size_t onHeader(char *aData, std::size_t aSize, std::size_t aCount, void *aTransfer) {
  Transfer &transfer = *static_cast<Transfer *>(aTransfer);
  const std::size_t size = aSize * aCount;
  std::string_view line(aData, size);
  // libcurl passes one header line a call, not null-terminated, so the length is tested before the
  // comparison. The line ETag: "abc" with its line end gives "abc" with the quotes kept, ready to
  // be sent back in If-None-Match.
  if (line.size() > 5 && strncasecmp(line.data(), "etag:", 5) == 0) {
    line.remove_prefix(5);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
      line.remove_suffix(1);
    transfer.result->etag = line;
  }
  // Anything but the full size would make libcurl end the transfer.
  return size;
}

// Draws "label  [#####     ]  45%" on the terminal, redrawn on each whole percent.
int onProgress(void *aTransfer, curl_off_t aTotal, curl_off_t aNow, curl_off_t, curl_off_t) {
  Transfer &transfer = *static_cast<Transfer *>(aTransfer);
  // The total is 0 while unknown, which gives -1 and draws nothing. At 450 of 1000 bytes percent
  // is 45, and 45 * 40 / 100 fills 18 of the 40 places.
  const curl_off_t percent = aTotal > 0 ? aNow * 100 / aTotal : -1;
  if (percent < 0 || percent == transfer.shownPercent)
    return 0;
  transfer.shownPercent = percent;
  constexpr int width = 40;
  const int filled = static_cast<int>(percent * width / 100);
  char bar[160];
  const int length = std::snprintf(bar, sizeof bar, "\r%-10s [%-*.*s] %3d%%", transfer.request->progressLabel.c_str(),
                                   width, filled, "########################################",
                                   static_cast<int>(percent));
  // The bar is only decoration: a failed write to the terminal is dropped and the download goes
  // on.
  std::string ignored;
  if (length > 0)
    writeAll(STDERR_FILENO, bar, static_cast<std::size_t>(length), ignored);
  return 0;
}

void initialiseOnce() {
  // Threads that call Fetch for the first time together wait here until one of them has
  // initialised libcurl.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

FetchResult Fetch(const FetchRequest &aRequest) {
  initialiseOnce();
  FetchResult result;
  CURL *curl = curl_easy_init();
  if (!curl) {
    result.error = "cannot start the download";
    return result;
  }
  Transfer transfer;
  transfer.request = &aRequest;
  transfer.result = &result;
  char errorText[CURL_ERROR_SIZE] = "";
  curl_slist *headers = nullptr;
  if (!aRequest.ifNoneMatch.empty())
    headers = curl_slist_append(headers, ("If-None-Match: " + aRequest.ifNoneMatch).c_str());

  curl_easy_setopt(curl, CURLOPT_URL, aRequest.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Makes a status of 400 or above an error, so that an error page is not taken for the file. 304
  // is below that and is handled after the transfer.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "macfmt (registry update)");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
  // Refuses a body whose announced length is too large before it is transferred; onBody covers one
  // that announces none or grows when decompressed.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(aRequest.maxBytes));
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // whatever compression libcurl can undo
  curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  if (headers)
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // With an ETag the date is not asked as well: a server weighs If-None-Match
  // alone then, and libcurl would drop a changed file whose date shows no
  // later second.
  if (aRequest.ifModifiedSince && aRequest.ifNoneMatch.empty()) {
    curl_easy_setopt(curl, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
    curl_easy_setopt(curl, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(*aRequest.ifModifiedSince));
  }
  // libcurl itself reads no environment for its certificate authorities;
  // CURL_CA_BUNDLE is the variable the curl command honours.
  if (const char *bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle)
    curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
  if (!aRequest.progressLabel.empty()) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // libcurl's default is no progress, and then onProgress would not be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  long unmet = 0;
  curl_easy_getinfo(curl, CURLINFO_CONDITION_UNMET, &unmet);
  curl_off_t fileTime = -1;
  curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &fileTime);
  // Ends the bar's line, if one was drawn, so that later messages start on a line of their own.
  if (!aRequest.progressLabel.empty() && transfer.shownPercent >= 0) {
    std::string ignored;
    writeAll(STDERR_FILENO, "\n", 1, ignored);
  }

  // onBody's return of 0 reaches here as CURLE_WRITE_ERROR both for a body too large and for a
  // failed write. The flags are therefore asked before the general message, which would hide the
  // reason.
  if (code == CURLE_FILESIZE_EXCEEDED || transfer.tooLarge) {
    result.error = "larger than the limit of " + std::to_string(aRequest.maxBytes) + " bytes";
  } else if (code == CURLE_WRITE_ERROR && !transfer.writeError.empty()) {
    result.error = "cannot be written: " + transfer.writeError;
  } else if (code != CURLE_OK) {
    result.error = *errorText ? std::string(errorText) : std::string(curl_easy_strerror(code));
  } else if (status == 304 || unmet) {
    result.outcome = FetchResult::Outcome::NotModified;
  } else {
    result.outcome = FetchResult::Outcome::Fetched;
    if (fileTime >= 0)
      result.modified = static_cast<std::int64_t>(fileTime);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}

} // namespace macfmt
