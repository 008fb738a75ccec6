/*
 * Reads a cursor scheme out of install.inf text and writes such a file for a set of roles. Reading
 * takes two passes: the first gathers the [Strings] values and sets the other lines aside, the
 * second picks out the registry lines and expands their %KEY% references. Both directions rely on
 * the order of CursorRoles(), because a scheme's list tells roles apart by position alone.
 */
#include "cursors/install_inf.h"

#include <ctype.h>

#include <sstream>

#include "cursors/cursor_roles.h"

namespace bmpf_tool {
namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string Unquote(const std::string& s) {
  const std::string t = Trim(s);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  return t.size() >= 2 && t.front() == '"' && t.back() == '"' ? t.substr(1, t.size() - 2) : t;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The fields of a line, split at commas outside quotes.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    // Quotes stay in the fields for Unquote to remove later, so a registry line's quoted list of
    // files, commas and all, comes back as one field.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// %KEY% replaced by the strings' values, as often as they nest.
std::string Expand(std::string s, const std::map<std::string, std::string>& strings) {
  // A value may itself hold references, so the result is scanned again until nothing changes; the
  // limit of 8 rounds ends strings that refer to each other in a circle.
  for (int round = 0; round < 8; ++round) {
    std::string out;
    bool changed = false;
    for (size_t i = 0; i < s.size();) {
      const size_t end = s[i] == '%' ? s.find('%', i + 1) : std::string::npos;
      // Keys are looked up in lower case, as ReadInstallInf stores them. For an unknown key only
      // its first % is copied and the scan moves on one character: in "%10%\%CUR_DIR%" the 10
      // stays as it is, and %CUR_DIR% is still found.
      const auto known = end == std::string::npos ? strings.end() : strings.find(Lower(s.substr(i + 1, end - i - 1)));
      if (known != strings.end()) {
        out += known->second;
        i = end + 1;
        changed = true;
      } else {
        out += s[i++];
      }
    }
    s = out;
    if (!changed) break;
  }
  return s;
}

// The file name at the end of a Windows path.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  // Only the last part of the path is kept, so a folder reference left unexpanded, such as %10%,
  // does no harm.
  return Trim(slash == std::string::npos ? path : path.substr(slash + 1));
}

int RoleNamed(const std::string& name) {
  const std::vector<CursorRole>& roles = CursorRoles();
  for (size_t r = 0; r < roles.size(); ++r) {
    if (Lower(name) == Lower(roles[r].windows)) return static_cast<int>(r);
  }
  // An empty value name also ends here, so the line that sets the current scheme's name is not
  // taken for a role.
  return -1;
}

}  // namespace

InstallInf ReadInstallInf(const std::string& text) {
  std::map<std::string, std::string> strings;
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    if (line.front() == '[') {
      section = Lower(line);
      continue;
    }
    const size_t eq = line.find('=');
    if (section == "[strings]" && eq != std::string::npos) {
      strings[Lower(Trim(line.substr(0, eq)))] = Unquote(line.substr(eq + 1));
    } else {
      // Registry lines are kept from whatever section they stand in and handled after the loop,
      // because [Strings] may come after the lines that use it.
      lines.push_back(line);
    }
  }
  InstallInf inf;
  for (const std::string& l : lines) {
    const std::vector<std::string> f = Fields(l);
    if (f.size() < 3 || Lower(Trim(f[0])) != "hkcu") continue;
    const std::string key = Lower(Unquote(f[1]));
    if (key == "control panel\\cursors\\schemes" && f.size() >= 5) {
      // The scheme: its name, then every role's file in role order.
      inf.name = Expand(Unquote(f[2]), strings);
      // The list is expanded before it is split, so a string that holds several file names still
      // gives one field per role. An empty field leaves its role absent but keeps the later ones
      // in place.
      const std::vector<std::string> list = Fields(Expand(Unquote(f[4]), strings));
      for (size_t r = 0; r < list.size() && r < CursorRoles().size(); ++r) {
        const std::string file = BaseName(Expand(list[r], strings));
        if (!file.empty()) inf.files[static_cast<int>(r)] = file;
      }
    } else if (key == "control panel\\cursors" && f.size() >= 5) {
      const int role = RoleNamed(Unquote(f[2]));
      const std::string file = BaseName(Expand(Unquote(f[4]), strings));
      // A single value only fills a role that has no file yet, while a scheme line overwrites; the
      // scheme therefore wins whichever comes first.
      if (role >= 0 && !file.empty() && !inf.files.count(role)) inf.files[role] = file;
    }
  }
  return inf;
}

std::string WriteInstallInf(const std::string& name, const std::map<int, std::string>& files) {
  const std::vector<CursorRole>& roles = CursorRoles();
  std::string list, values, strings;
  for (size_t r = 0; r < roles.size(); ++r) {
    const auto f = files.find(static_cast<int>(r));
    // The comma is written for a role without a file too, to keep positions: with only Arrow (0)
    // and Wait (3), the list starts with Arrow's path, three commas, then Wait's path.
    list += std::string(r ? "," : "") +
            (f == files.end() ? "" : "%10%\\%CUR_DIR%\\%" + std::string(roles[r].windows) + "%");
    if (f == files.end()) continue;
    values += std::string("HKCU,\"Control Panel\\Cursors\",") + roles[r].windows + ",0x00020000,\"%10%\\%CUR_DIR%\\%" +
              roles[r].windows + "%\"\r\n";
    // The role's Windows name is the string key that both the list and the value line refer to, so
    // each file name is given here and in the copy section only.
    strings += std::string(roles[r].windows) + " = \"" + f->second + "\"\r\n";
  }
  return "; Installs the cursor scheme " + name +
         ": right-click this file and choose Install.\r\n"
         "[Version]\r\nsignature=\"$CHICAGO$\"\r\n\r\n"
         "[DefaultInstall]\r\nCopyFiles = Scheme.Cur\r\nAddReg = Scheme.Reg, Wreg\r\n\r\n"
         "[DestinationDirs]\r\nScheme.Cur = 10,\"%CUR_DIR%\"\r\n\r\n"
         "[Scheme.Reg]\r\nHKCU,\"Control Panel\\Cursors\\Schemes\",\"%SCHEME_NAME%\",,\"" +
         list +
         "\"\r\n\r\n"
         "[Wreg]\r\nHKCU,\"Control Panel\\Cursors\",,0x00020000,\"%SCHEME_NAME%\"\r\n" +
         values +
         "\r\n"
         "[Scheme.Cur]\r\n" +
         [&] {
           std::string copy;
           for (const auto& f : files) copy += "\"" + f.second + "\"\r\n";
           return copy;
         }() +
         "\r\n[Strings]\r\nCUR_DIR = \"Cursors\\" + name + "\"\r\nSCHEME_NAME = \"" + name + "\"\r\n" + strings;
}

}  // namespace bmpf_tool
