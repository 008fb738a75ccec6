/*
 * Refuses "-" as output only when standard output is a terminal and force is not set.
 */
#include "outputs/terminal_output.h"

#include <unistd.h>

namespace bmpf_tool {

std::string RefuseTerminal(const std::string& path, bool force) {
  if (path != "-" || force || !isatty(STDOUT_FILENO)) return "";
  return "is a terminal; binary output refused (redirect it, or give --force)";
}

}  // namespace bmpf_tool
