// The manual page bmpf(1), drawn from the option table (every command, its
// synopsis, words, options and examples) and from the guide, a Markdown
// text of the longer tour; built with bmpf, so that it cannot drift.
#pragma once

#include <string>

#include "cli/option_table.h"

namespace bmpf_tool {

// The page in roff (man macros). `guide` is Markdown: ## and ### headings,
// paragraphs, "- " and "1. " lists, ``` blocks, `code` and **bold**.
std::string ManualPage(const CLI::App& root, const std::string& version, const std::string& guide);

}  // namespace bmpf_tool
