/*
 * Converts a whole cursor theme folder between Windows and X11, choosing the direction from what
 * the input folder holds. Either way it first settles the theme's name, then finds and converts
 * one file per role, and writes the index.theme or install.inf last. A role that fails gets a line
 * in the report and the others go on; the returned error is for what stops the theme as a whole.
 * Lines already added stay in the report even when an error is returned.
 */
#include "cursors/theme.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "batch/batch.h"
#include "cursors/cursor_roles.h"
#include "cursors/from_x11.h"
#include "cursors/install_inf.h"
#include "cursors/x11_cursor.h"
#include "files/new_output.h"
#include "read/input_image.h"
#include "report/messages.h"

namespace bmpf_tool {
namespace {

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened gives an empty list, the same as one with no files.
  if (!d) return names;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  closedir(d);
  // readdir gives names in no set order; sorting makes the choice the same on each run when
  // several files fit one role or differ only in case.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ImageCount(size_t n) { return std::to_string(n) + (n == 1 ? " image" : " images"); }

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// Writes a new file of the theme; one there already is replaced only with --force.
std::string WriteThemeFile(const std::string& path, bool force,
                           const std::function<std::string(const std::string&)>& write) {
  // The check comes before the writer runs, so a refused file costs no conversion.
  if (ReplacesFile(path) && !force) return path + " exists (give --force to replace it)";
  const std::string error = WriteNewFile(path, write);
  return error.empty() ? "" : path + ": " + error;
}

std::string WriteText(const std::string& path, bool force, const std::string& text) {
  return WriteThemeFile(path, force, [&](const std::string& work) {
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test because buffered text may reach the disk only now, and a full disk
    // would otherwise go unnoticed.
    out.close();
    return out ? std::string() : std::string("write failed (disk full?)");
  });
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string FolderName(const std::string& dir) {
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  // Trailing slashes are gone by now, since "themes/Busy/" would otherwise give an empty name; it
  // gives "Busy".
  return d.substr(d.find_last_of('/') + 1);
}

// The file of `name` in `dir`, matched without regard to case (Windows
// themes are written on a file system that ignores it); "" when none.
std::string FindFile(const std::string& dir, const std::string& name) {
  for (const std::string& n : FolderNames(dir)) {
    if (Lower(n) == Lower(name)) return dir + "/" + n;
  }
  return "";
}

// Links `alias` in `dir` to `target`, replacing a link but no other file.
std::string LinkAlias(const std::string& dir, const std::string& alias, const std::string& target) {
  const std::string path = dir + "/" + alias;
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone is found as well. It has to be
  // removed first, as symlink fails on a path that exists.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return path + " exists and is not a link; left as it was";
    if (unlink(path.c_str()) != 0) return path + ": " + strerror(errno);
  }
  // The target is a bare file name in the same folder, so the links still hold when the theme is
  // moved.
  if (symlink(target.c_str(), path.c_str()) != 0) return path + ": " + strerror(errno);
  return "";
}

// A Windows theme to X11: install.inf's scheme, else the files' usual names.
std::string ToX11(const std::string& in, const std::string& out, const Switches& switches,
                  std::vector<ThemeLine>* lines) {
  std::map<int, std::string> files;
  std::string name = FolderName(in), inf;
  const std::string infPath = FindFile(in, "install.inf");
  if (!infPath.empty() && ReadText(infPath, &inf)) {
    const InstallInf scheme = ReadInstallInf(inf);
    if (!scheme.name.empty()) name = scheme.name;
    for (const auto& f : scheme.files) {
      const std::string found = FindFile(in, f.second);
      if (found.empty()) {
        lines->push_back({std::string(CursorRoles()[static_cast<size_t>(f.first)].x11) + ": install.inf names " +
                              f.second + ", which the folder lacks",
                          false});
      } else {
        files[f.first] = found;
      }
    }
  }
  // File names are consulted only when install.inf gave no usable file at all; a scheme that
  // covers some roles is not filled up by guessing.
  if (files.empty()) {
    for (const std::string& n : FolderNames(in)) {
      const std::string lower = Lower(n);
      // A length above 4 asks for something before the extension, so the suffix comparison cannot
      // start before the string does.
      const bool cursor = lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".ani") == 0 ||
                                               lower.compare(lower.size() - 4, 4, ".cur") == 0);
      const int role = cursor ? RoleOfFileName(n) : -1;
      // The first file in sorted order keeps the role; later ones of the same role are passed
      // over.
      if (role >= 0 && !files.count(role)) files[role] = in + "/" + n;
    }
  }
  if (files.empty()) return "no cursor of a known role (no install.inf scheme, no .ani or .cur of a usual name)";
  const std::string cursors = out + "/cursors";
  std::string error = MakeFolders(cursors);
  if (!error.empty()) return cursors + ": " + error;
  for (const auto& f : files) {
    const CursorRole& role = CursorRoles()[static_cast<size_t>(f.first)];
    Input input;
    size_t images = 0, sizes = 0;
    // Assigning here clears the error of the role before, so one bad cursor does not stop the
    // rest.
    error = input.Open(f.second);
    if (error.empty()) {
      error = WriteThemeFile(cursors + "/" + role.x11, switches.force, [&](const std::string& work) {
        return WriteX11Cursor(work, input, switches, &images, &sizes);
      });
    }
    // Links are made only once the cursor itself is written. The first link that fails ends the
    // loop and marks the role's line as failed, though the cursor file stays.
    for (size_t a = 0; error.empty() && a < role.aliases.size(); ++a)
      error = LinkAlias(cursors, role.aliases[a], role.x11);
    const std::string from = f.second.substr(f.second.find_last_of('/') + 1);
    lines->push_back(
        {std::string(role.x11) + " <- " + from + (error.empty() ? " (" + ImageCount(images) + ")" : ": " + error),
         error.empty()});
  }
  return WriteText(out + "/index.theme", switches.force,
                   "[Icon Theme]\nName=" + name + "\nComment=" + name + " cursors, converted by bmpf\n");
}

// An X11 theme to Windows: each role's cursor (its X11 name or an alias)
// as an .ani when it is animated, else a .cur, and an install.inf.
std::string ToWindows(const std::string& in, const std::string& out, const Switches& switches,
                      std::vector<ThemeLine>* lines) {
  std::string name = FolderName(in), index;
  if (ReadText(in + "/index.theme", &index)) {
    std::istringstream text(index);
    std::string line;
    while (std::getline(text, line)) {
      // Only a line that starts exactly with "Name=" counts, which leaves out translated ones such
      // as "Name[de]=".
      if (line.compare(0, 5, "Name=") == 0) name = line.substr(5);
    }
  }
  const std::string cursors = in + "/cursors";
  std::string error = MakeFolders(out);
  if (!error.empty()) return out + ": " + error;
  std::map<int, std::string> written;
  const std::vector<CursorRole>& roles = CursorRoles();
  for (size_t r = 0; r < roles.size(); ++r) {
    // The main X11 name is tried before its aliases, in table order, and the first readable one is
    // used. access follows links, so an alias that is a link works too.
    std::vector<const char*> names = {roles[r].x11};
    names.insert(names.end(), roles[r].aliases.begin(), roles[r].aliases.end());
    std::string found;
    for (const char* n : names) {
      if (found.empty() && access((cursors + "/" + n).c_str(), R_OK) == 0) found = cursors + "/" + n;
    }
    if (found.empty()) continue;
    std::vector<X11Image> images;
    error = ReadX11Cursor(found, &images);
    std::vector<std::vector<const X11Image*>> frames;
    // Grouped here only to count frames, since the extension must be known before the file is
    // written; WriteFromX11 groups the images again. After a read error there are no frames, so
    // the report names a .cur.
    if (error.empty()) error = GroupX11Frames(images, &frames);
    const bool animated = frames.size() > 1;
    const std::string file = std::string(roles[r].windows) + (animated ? ".ani" : ".cur");
    if (error.empty()) {
      error = WriteThemeFile(out + "/" + file, switches.force, [&](const std::string& work) {
        return WriteFromX11(work, images, animated, switches.strict);
      });
    }
    lines->push_back({file + " <- " + found.substr(found.find_last_of('/') + 1) +
                          (error.empty() ? " (" + ImageCount(images.size()) + ")" : ": " + error),
                      error.empty()});
    // Only roles whose file was written are recorded, so install.inf does not name a cursor that
    // this run failed to make.
    if (error.empty()) written[static_cast<int>(r)] = file;
  }
  if (written.empty()) return "no X11 cursor of a known name in " + cursors;
  return WriteText(out + "/install.inf", switches.force, WriteInstallInf(name, written));
}

}  // namespace

std::string ConvertTheme(const std::string& in, const std::string& out, const Switches& switches,
                         std::vector<ThemeLine>* lines) {
  if (!IsFolder(in)) return "not a folder";
  // Either a cursors folder or a readable index.theme marks an X11 theme; any other folder is
  // taken as a Windows one, and ToX11 returns an error if it finds no cursor there.
  const bool x11 = IsFolder(in + "/cursors") || access((in + "/index.theme").c_str(), R_OK) == 0;
  return x11 ? ToWindows(in, out, switches, lines) : ToX11(in, out, switches, lines);
}

}  // namespace bmpf_tool
