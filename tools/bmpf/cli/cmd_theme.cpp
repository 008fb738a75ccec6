// bmpf theme: a whole cursor theme between Windows and X11.
#include <stdio.h>

#include <memory>

#include "cli/commands.h"
#include "cursors/theme.h"
#include "report/messages.h"

namespace bmpf_tool {

// Ties the theme command to the command line: its help text, its operands, and the run that hands
// both folders to ConvertTheme and turns the outcome into messages and an exit status. Defining
// comes before parsing, so the operands are read only when the returned function is called.
const CommandText kThemeText = {"IN OUT",
                                "Converts a whole cursor theme folder. A Windows theme (its install.inf\n"
                                "scheme, else .ani and .cur files of the usual names: Normal Select,\n"
                                "Busy, Text Select, Vertical Resize, Link Select, ...) becomes an X11 theme\n"
                                "in OUT: cursors/ with each role's X11 cursor (left_ptr, watch, xterm,\n"
                                "sb_v_double_arrow, hand2, ...) and its aliases as links (default,\n"
                                "wait, text, ns-resize, pointer, ...), and index.theme; copy OUT to\n"
                                "~/.icons/NAME to use it. An X11 theme (a folder with cursors/ or\n"
                                "index.theme) becomes a Windows one: an .ani for each animated cursor, a\n"
                                "cursor (.cur) for the others, and an install.inf of the scheme. Every\n"
                                "size, frame, delay and hot spot is kept, as 'bmpf convert' converts\n"
                                "cursors. Prints what each role became; files are replaced only with\n"
                                "--force.",
                                "bmpf theme 'Windows Aero' ~/.icons/aero\n"
                                "bmpf theme /usr/share/icons/DMZ-White dmz-windows"};

namespace {

// Two kinds of failure are kept apart: a line with ok unset marks one entry and lets the loop go
// on, while a returned error ends the run without the closing count.
int RunTheme(const Args& files, const Switches& switches) {
  if (files.size() != 2) return UsageError("theme", "give the theme folder and the folder to write");
  std::vector<ThemeLine> lines;
  const std::string error = ConvertTheme(files[0], files[1], switches, &lines);
  bool ok = true;
  for (const ThemeLine& line : lines) {
    if (line.ok) {
      printf("  %s\n", line.text.c_str());
    } else {
      ReportError({files[0], line.text});
      ok = false;
    }
  }
  // Checked after the loop, so whatever lines were filled in before the error are still shown.
  if (!error.empty()) return ReportError({files[0], error});
  printf("%s: %zu cursor%s\n", files[1].c_str(), lines.size(), lines.size() == 1 ? "" : "s");
  // One failed line among many is enough for status 1, though the others were printed as done.
  return ok ? kExitOk : kExitFailed;
}

}  // namespace

CommandRun DefineTheme(CLI::App* app) {
  // Shared because the parser fills it through the raw pointer after this function has returned;
  // the lambda's copy keeps it alive until the run.
  auto files = std::make_shared<Args>();
  AddOperands(app, files.get());
  return [files](const Switches& switches) { return RunTheme(*files, switches); };
}

}  // namespace bmpf_tool
