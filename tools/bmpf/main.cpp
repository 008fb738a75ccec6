// bmpf: identify, convert and edit bitmap, icon and cursor files.
#include "cli/commands.h"

int main(int argc, char** argv) { return bmpf_tool::RunCommandLine(argc, argv); }
