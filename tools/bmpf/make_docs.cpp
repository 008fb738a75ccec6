// make_docs: writes bmpf's manual page or its bash completion, both drawn
// from the option table the program parses with; run when bmpf is built.
//   make_docs man OUT GUIDE.md VERSION
//   make_docs bash OUT
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/bash_completion.h"
#include "cli/command_line.h"
#include "cli/manual_page.h"

int main(int argc, char** argv) {
  using namespace bmpf_tool;
  const std::string what = argc > 2 ? argv[1] : "";
  if (!((what == "man" && argc == 5) || (what == "bash" && argc == 3))) {
    fprintf(stderr, "usage: make_docs man OUT GUIDE.md VERSION | make_docs bash OUT\n");
    return 2;
  }
  CLI::App root("bmpf", "bmpf");
  CommonOptions common;
  std::vector<bmpf_tool::CommandRun> runs;
  BuildCommandLine(&root, &common, &runs);
  std::string text;
  if (what == "man") {
    std::ifstream guide(argv[3]);
    std::stringstream markdown;
    markdown << guide.rdbuf();
    if (!guide) {
      fprintf(stderr, "make_docs: cannot read %s\n", argv[3]);
      return 1;
    }
    text = ManualPage(root, argv[4], markdown.str());
  } else {
    text = BashCompletion(root);
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    fprintf(stderr, "make_docs: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
