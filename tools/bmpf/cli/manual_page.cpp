#include "cli/manual_page.h"

#include <ctype.h>

#include <sstream>
#include <vector>

namespace bmpf_tool {
namespace {

// Text with roff's special characters escaped: a backslash, and a dash,
// which is then a minus that copies as one.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // A line that starts with a dot or an apostrophe would be a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Escaped text with Markdown's `code` and **bold** set in bold.
std::string Inline(const std::string& text) {
  std::string out;
  bool bold = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool stars = text.compare(i, 2, "**") == 0;
    if (text[i] == '`' || stars) {
      out += bold ? "\\fR" : "\\fB";
      bold = !bold;
      if (stars) ++i;
      continue;
    }
    out += Escape(std::string(1, text[i]));
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out + (bold ? "\\fR" : "");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// A command's words: paragraphs apart by blank lines, a line that starts
// with a space kept as it is (tables of formats and the like).
std::string Paragraphs(const std::string& text) {
  std::string out = ".PP\n";
  bool kept = false;
  for (const std::string& line : Lines(text)) {
    const bool verbatim = !line.empty() && line[0] == ' ';
    if (verbatim != kept) out += verbatim ? ".nf\n" : ".fi\n";
    kept = verbatim;
    out += line.empty() ? ".PP\n" : Escape(line) + "\n";
  }
  return out + (kept ? ".fi\n" : "");
}

std::string Synopsis(const std::string& name, const char* synopsis) {
  std::string out;
  for (const std::string& line : Lines(synopsis)) {
    out += ".br\n\\fBbmpf" + (name.empty() ? "" : " " + Escape(name)) + "\\fR " + Escape(line) + "\n";
  }
  return out;
}

// Each option as a tagged paragraph, under its group's heading when there
// are several groups.
std::string Options(const CLI::App& app) {
  std::string out;
  const std::vector<OptionGroup> groups = OptionGroups(app);
  for (const OptionGroup& group : groups) {
    if (groups.size() > 1) out += ".PP\n\\fI" + Escape(group.heading) + ":\\fR\n";
    for (const CLI::Option* option : group.options) {
      out += ".TP\n\\fB" + Escape(OptionNames(*option)) + "\\fR\n" + Escape(option->get_description()) + "\n";
    }
  }
  return out;
}

std::string Examples(const char* examples) {
  if (!examples || !*examples) return "";
  std::string out = ".PP\nExamples:\n.PP\n.RS\n.nf\n";
  for (const std::string& line : Lines(examples)) out += Escape(line) + "\n";
  return out + ".fi\n.RE\n";
}

// The guide, from its Markdown. Headings of both levels are sections, so
// that help can name them ("see LARGE BATCHES in bmpf(1)").
std::string Guide(const std::string& markdown) {
  std::string out;
  bool code = false;
  for (const std::string& line : Lines(markdown)) {
    if (line.compare(0, 3, "```") == 0) {
      out += code ? ".fi\n.RE\n" : ".PP\n.RS\n.nf\n";
      code = !code;
    } else if (code) {
      out += Escape(line) + "\n";
    } else if (line.compare(0, 2, "# ") == 0 || line.compare(0, 3, "## ") == 0 || line.compare(0, 4, "### ") == 0) {
      out += ".SH \"" + Escape(Upper(line.substr(line.find(' ') + 1))) + "\"\n";
    } else if (line.empty()) {
      out += ".PP\n";
    } else if (line.compare(0, 2, "- ") == 0) {
      out += ".IP \\(bu 2\n" + Inline(line.substr(2)) + "\n";
    } else if (line.size() > 3 && isdigit(static_cast<unsigned char>(line[0])) && line.compare(1, 2, ". ") == 0) {
      out += ".IP " + line.substr(0, 2) + " 4\n" + Inline(line.substr(3)) + "\n";
    } else {
      const size_t text = line.find_first_not_of(' ');
      out += Inline(line.substr(text)) + "\n";
    }
  }
  return out;
}

}  // namespace

std::string ManualPage(const CLI::App& root, const std::string& version, const std::string& guide) {
  std::string out = ".TH BMPF 1 \"\" \"bmpf " + Escape(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\nbmpf \\- show, convert and build bitmap, icon and cursor files\n";
  out += ".SH SYNOPSIS\n.nf\n" + Synopsis("", kGeneralText.synopsis);
  for (const Command& c : Commands()) out += Synopsis(c.name, c.text.synopsis);
  out += ".fi\n.SH DESCRIPTION\n";
  out +=
      "bmpf shows what PNG, Windows and OS/2 bitmap, icon and cursor files hold, converts between them, "
      "builds icons and cursors, and edits their pages in place. Its commands:\n";
  for (const Command& c : Commands()) out += ".TP\n\\fB" + Escape(c.name) + "\\fR\n" + Escape(c.summary) + "\n";
  out += Paragraphs(kGeneralText.description);
  out += ".SH \"COMMON OPTIONS\"\n" + Options(root);
  out += ".SH COMMANDS\n";
  for (const Command& c : Commands()) {
    out += ".SS \"bmpf " + Escape(c.name) + "\"\n.nf\n" + Synopsis(c.name, c.text.synopsis) + ".fi\n";
    out += Paragraphs(c.text.description);
    const CLI::App* app = root.get_subcommand(c.name);
    out += Options(*app) + Examples(c.text.examples);
  }
  out += Guide(guide);
  out += ".SH \"SEE ALSO\"\n\\fBconvert\\fR(1), \\fBicotool\\fR(1), \\fBparallel\\fR(1), \\fBsbatch\\fR(1)\n";
  return out;
}

}  // namespace bmpf_tool
