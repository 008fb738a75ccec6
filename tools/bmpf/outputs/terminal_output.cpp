#include "outputs/terminal_output.h"

#include <unistd.h>

#include "report/messages.h"

namespace bmpf_tool {

std::string RefuseTerminal(const std::string& path) {
  if (path != "-" || ForceGiven() || !isatty(STDOUT_FILENO)) return "";
  return "is a terminal; binary output refused (redirect it, or give --force)";
}

}  // namespace bmpf_tool
