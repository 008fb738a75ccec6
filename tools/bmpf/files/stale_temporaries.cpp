#include "files/stale_temporaries.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "files/file_ops.h"
#include "files/temporary_files.h"

namespace bmpf_tool {
namespace {

// ".part-": what stands between an output's name and the PID in the name
// of its temporary file.
const std::string& Tag() {
  static const std::string* tag = new std::string(std::string(".") + kPartTag + "-");
  return *tag;
}

// A decimal number of 1 to 10 digits at text[*at], read up to `end`.
bool ReadDigits(const std::string& text, size_t* at, size_t end, long long* value) {
  const size_t from = *at;
  long long n = 0;
  while (*at < end && *at - from < 10 && text[*at] >= '0' && text[*at] <= '9') n = n * 10 + (text[(*at)++] - '0');
  *value = n;
  return *at > from;
}

bool ProcessGone(long long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each folder's stale temporary files by the output they belong to, read
// when the folder is first met.
class StaleFiles {
 public:
  std::vector<std::string> Take(const std::string& folder, const std::string& output) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = folders_.find(folder);
    if (found == folders_.end()) found = folders_.emplace(folder, Read(folder)).first;
    std::vector<std::string> names;
    const auto mine = found->second.find(output);
    if (mine != found->second.end()) {
      names.swap(mine->second);
      found->second.erase(mine);
    }
    return names;
  }

 private:
  // The stale temporary files of every output in `folder`, by output name.
  static std::map<std::string, std::vector<std::string>> Read(const std::string& folder) {
    std::map<std::string, std::vector<std::string>> stale;
    DIR* d = opendir(folder.c_str());
    if (!d) return stale;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      const size_t tag = name.rfind(Tag());
      long long pid = 0;
      if (tag == std::string::npos || tag == 0 || !TemporaryOf(name, name.substr(0, tag), &pid)) continue;
      if (ProcessGone(pid)) stale[name.substr(0, tag)].push_back(name);
    }
    closedir(d);
    return stale;
  }

  std::mutex mutex_;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> folders_;
};

}  // namespace

bool TemporaryOf(const std::string& name, const std::string& output, long long* pid) {
  const std::string head = output + Tag();
  if (name.compare(0, head.size(), head) != 0) return false;
  size_t at = head.size();
  long long serial = 0;
  if (!ReadDigits(name, &at, name.size(), pid) || at >= name.size() || name[at++] != '-') return false;
  return ReadDigits(name, &at, name.size(), &serial) && at == name.size();
}

void RemoveStaleTemporaries(const std::string& path) {
  static StaleFiles* files = new StaleFiles;  // never destroyed: threads may still use it at exit
  const std::string folder = Folder(path);
  for (const std::string& name : files->Take(folder, FileName(path))) unlink((folder + "/" + name).c_str());
}

}  // namespace bmpf_tool
