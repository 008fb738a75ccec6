// The tool's words on bytes it does not choose: JSON strings of any file
// name, and the nearest known name to a mistyped option or command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/nearest_name.h"
#include "report/json_text.h"

namespace {

using namespace bmpf_tool;

TEST(JsonQuote, KeepsUtf8AndReplacesEveryByteThatIsNotPartOfIt) {
  struct Case {
    const char* name;
    std::string in, want;
  };
  const Case cases[] = {
      {"plain", "a.png", "\"a.png\""},
      {"quote, backslash, control, DEL", "a\"\\\n\x7f", "\"a\\\"\\\\\\u000a\\u007f\""},
      {"two-, three- and four-byte forms", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {"a Latin-1 byte", "caf\xe9.png", "\"caf\\ufffd.png\""},
      {"a stray continuation byte", "\x80x", "\"\\ufffdx\""},
      {"an overlong slash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\"\\ufffd\\ufffd\\ufffd\""},
      {"a surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"cut short at the end", "a\xe2\x82", "\"a\\ufffd\\ufffd\""},
      {"cut short by an ASCII byte", "\xe2z", "\"\\ufffdz\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonQuote(c.in), c.want);
  }
}

TEST(NearestName, SuggestsOnlyWhatIsASlip) {
  const std::vector<std::string> known = {"--jobs", "--json", "--output", "--page", "--png-level", "-j", "-o"};
  struct Case {
    const char* typed;
    const char* want;
  };
  const Case cases[] = {
      {"--jbos", "--jobs"},  // two letters swapped
      {"--outptu", "--output"},
      {"--pgae", "--page"},
      {"--jo", "--jobs"},  // the start of a name
      {"--png-levle", "--png-level"},
      {"--zzzzzz", ""},  // nothing near
      {"-x", ""},        // one letter: too little to guess from
      {"--", ""},
      {"--pages", "--page"},  // one letter more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(NearestName(c.typed, known), c.want);
  }
}

}  // namespace
