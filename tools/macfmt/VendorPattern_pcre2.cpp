// The pattern of --vendor --regex over PCRE2.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "VendorPattern.h"

#include <pcre2.h>

#include <memory>
#include <string>

namespace macfmt {

mac::VendorNameQuery VendorPatternQuery(std::string_view aPattern) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code *compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(aPattern.data()), aPattern.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &errorCode, &errorOffset, nullptr);
  if (!compiled) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(errorCode, message, sizeof message);
    return mac::VendorNameQuery::Unusable("not a valid regular expression: " +
                                          std::string(reinterpret_cast<const char *>(message)) + " at offset " +
                                          std::to_string(errorOffset));
  }
  pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE); // faster where the JIT is there; works without
  const std::shared_ptr<pcre2_code> code(compiled, pcre2_code_free);
  const std::shared_ptr<pcre2_match_data> matchData(pcre2_match_data_create_from_pattern(compiled, nullptr),
                                                    pcre2_match_data_free);
  // An organisation that is no valid UTF-8 does not match (PCRE2 refuses to
  // search it as text).
  return mac::VendorNameQuery::Matching([code, matchData](std::string_view aOrganisation) {
    return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(aOrganisation.data()), aOrganisation.size(), 0, 0,
                       matchData.get(), nullptr) >= 0;
  });
}

} // namespace macfmt
