/*
 * Turns an input's name into the path of its output, and opens the folder that path lies in.
 * OutputPath works on the words of the path, asking the system only for the current folder, and
 * either returns a path under naming.dir or sets *refusal. OutputTree then walks such a path from
 * a descriptor kept open on the top folder. Open has to succeed before Enter, and with the same
 * folder, since Enter cuts that folder's name off the front of the path.
 */
#include "batch/output_paths.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "batch/batch.h"
#include "batch/file_list.h"

namespace bmpf_tool {
namespace {

std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// The path's folder names and file name, without empty and "." ones.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.push_back(part);
    // Without a further slash this goes past the size and ends the loop.
    at = slash + 1;
  }
  return parts;
}

// The absolute path with "." and ".." taken out by its words alone.
std::vector<std::string> Absolute(const std::string& path) {
  std::string whole = path;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    whole = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
  }
  std::vector<std::string> parts;
  for (const std::string& part : Components(whole)) {
    if (part != "..") {
      parts.push_back(part);
    } else if (!parts.empty()) {
      // At the root ".." has nothing to remove and is dropped, so /../a is /a.
      parts.pop_back();
    }
  }
  return parts;
}

// The input's path below --base, or below the current folder; "" with
// *refusal set when it has none there.
std::string RelativePath(const OutputNaming& naming, const std::string& input, std::string* refusal) {
  std::vector<std::string> parts;
  if (naming.base.empty()) {
    if (!input.empty() && input[0] == '/') {
      *refusal = "is an absolute path; --keep-paths needs --base DIR for it";
      return "";
    }
    parts = Components(input);
    for (const std::string& part : parts) {
      // Refused wherever it stands, so a/../b is refused too, though it stays inside.
      if (part == "..") {
        *refusal = "has '..' in its path, which would leave " + naming.dir + " (give --base DIR)";
        return "";
      }
    }
  } else {
    const std::vector<std::string> base = Absolute(naming.base);
    parts = Absolute(input);
    // Whole names are compared, so /a/bc is not inside /a/b. The size test refuses the base itself
    // and keeps std::equal within parts.
    if (parts.size() <= base.size() || !std::equal(base.begin(), base.end(), parts.begin())) {
      *refusal = "is not inside --base " + naming.base;
      return "";
    }
    parts.erase(parts.begin(), parts.begin() + static_cast<long>(base.size()));
  }
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

}  // namespace

std::string OutputPath(const OutputNaming& naming, const std::string& input, std::string* refusal) {
  if (input.size() > kLongestEntry) {
    *refusal = "the list's entry is longer than " + std::to_string(kLongestEntry) + " bytes";
    return "";
  }
  if (input.find('\0') != std::string::npos) {
    *refusal = "the list's entry holds a NUL byte (give -0 for a NUL-separated list)";
    return "";
  }
  const std::string dir = WithoutTrailingSlashes(naming.dir);
  // Standard input is named as extract names its pages: stdin.
  if (input == "-") return dir + "/stdin" + naming.extension;
  if (!naming.keepPaths) return dir + "/" + Stem(input) + naming.extension;
  const std::string relative = RelativePath(naming, input, refusal);
  if (relative.empty()) {
    // An input such as "." leaves no components and no refusal yet.
    if (refusal->empty()) *refusal = "names no file below " + (naming.base.empty() ? "the current folder" : naming.base);
    return "";
  }
  const size_t slash = relative.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
  return dir + "/" + folder + Stem(relative) + naming.extension;
}

OutputTree::~OutputTree() {
  if (top_ >= 0) close(top_);
}

std::string OutputTree::Open(const std::string& dir) {
  dir_ = dir;
  top_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return top_ >= 0 ? "" : std::string("cannot open the folder ") + dir + ": " + strerror(errno);
}

std::string OutputTree::Enter(const std::string& output, int* folder) const {
  const std::string base = WithoutTrailingSlashes(dir_);
  const std::vector<std::string> parts = Components(output.substr(base.size()));
  // A duplicate, so that the loop can close each folder it leaves while top_ stays open for later
  // calls.
  int at = fcntl(top_, F_DUPFD_CLOEXEC, 0);
  if (at < 0) return std::string("cannot open the folder ") + dir_ + ": " + strerror(errno);
  std::string name = base;
  // The last part is the file's name and is not entered: for out/x/y/a.png under out, only x and y
  // are.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    name += "/" + parts[i];
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = openat(at, parts[i].c_str(), flags);
    // EEXIST means that something else made the name since the first openat; the second openat,
    // with the same flags, then decides whether it is a folder.
    if (next < 0 && errno == ENOENT && (mkdirat(at, parts[i].c_str(), 0777) == 0 || errno == EEXIST)) {
      next = openat(at, parts[i].c_str(), flags);
    }
    if (next < 0) {
      // Kept before readlinkat and close can change errno. readlinkat succeeds only on a symlink,
      // which tells a link from other failures; it adds no NUL, hence the length n below.
      const int saved = errno;
      char target[PATH_MAX];
      const ssize_t n = readlinkat(at, parts[i].c_str(), target, sizeof target - 1);
      close(at);
      if (n >= 0) return "would be written outside " + dir_ + ": " + name + " leads to " + std::string(target, n);
      return "cannot make the folder " + name + ": " + strerror(saved);
    }
    close(at);
    at = next;
  }
  *folder = at;
  return "";
}

}  // namespace bmpf_tool
