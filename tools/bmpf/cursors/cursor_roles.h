// The roles of a cursor theme as Windows and X11 name them: each Windows
// role (the order of a scheme in install.inf), the usual words of its file
// name, and its X11 cursor name with the aliases desktops look up.
#pragma once

#include <string>
#include <vector>

namespace bmpf_tool {

struct CursorRole {
  const char* windows;                 // "Arrow": the registry value's name
  std::vector<const char*> fileWords;  // lower-case words a file of this role is usually named by
  const char* x11;                     // the X11 cursor file
  std::vector<const char*> aliases;    // further X11 names, links to it
};

// The roles, in the order of a scheme's list of files.
const std::vector<CursorRole>& CursorRoles();

// The role (index into CursorRoles) a file's name usually says, or -1.
int RoleOfFileName(const std::string& name);

}  // namespace bmpf_tool
