// The cursor scheme of a Windows theme's install.inf: which file each role
// is, from the scheme's list of files (in role order) or from the lines
// that set a role's registry value, with the [Strings] it refers to.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bmpf_tool {

struct InstallInf {
  std::string name;                  // the scheme's name, "" when it gives none
  std::map<int, std::string> files;  // role (index into CursorRoles) -> file name, no folder
};

// Reads install.inf text; roles it names no file for are absent.
InstallInf ReadInstallInf(const std::string& text);

// The install.inf of a theme `name` whose roles are the files named.
std::string WriteInstallInf(const std::string& name, const std::map<int, std::string>& files);

}  // namespace bmpf_tool
