#include "files/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "files/descriptor.h"
#include "files/file_ops.h"
#include "files/temporary_files.h"

namespace bmpf_tool {
namespace {

// ".part-": what stands between an output's name and the random digits in
// the name of its temporary file.
const std::string& Tag() {
  static const std::string* tag = new std::string(std::string(".") + kPartTag + "-");
  return *tag;
}

using FolderIdentity = std::pair<dev_t, ino_t>;

// Removes `name` from `folder` when it is a regular file of the user that
// no process holds locked. The lock is held while the name is removed, so a
// writer that locks the file after it is opened here finds it gone and
// makes another.
void RemoveIfStale(int folder, const std::string& name) {
  const Descriptor file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st, now;
  if (!file.Valid() || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return;
  if (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return;  // its writer is alive
  if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
      now.st_ino == st.st_ino) {
    unlinkat(folder, name.c_str(), 0);
  }
}

// Each folder's temporary files by the output they belong to, read when the
// folder is first met.
class TemporaryNames {
 public:
  std::vector<std::string> Take(int folder, const std::string& output) {
    struct stat st;
    if (fstat(folder, &st) != 0) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    const FolderIdentity id(st.st_dev, st.st_ino);
    auto found = folders_.find(id);
    if (found == folders_.end()) found = folders_.emplace(id, Read(folder)).first;
    std::vector<std::string> names;
    const auto mine = found->second.find(output);
    if (mine != found->second.end()) {
      names.swap(mine->second);
      found->second.erase(mine);
    }
    return names;
  }

 private:
  // The temporary files of every output in `folder`, by output name.
  static std::map<std::string, std::vector<std::string>> Read(int folder) {
    std::map<std::string, std::vector<std::string>> names;
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listed < 0 ? nullptr : fdopendir(listed);
    if (!d) {
      if (listed >= 0) close(listed);
      return names;
    }
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      const size_t tag = name.rfind(Tag());
      if (tag != std::string::npos && tag != 0 && TemporaryOf(name, name.substr(0, tag))) {
        names[name.substr(0, tag)].push_back(name);
      }
    }
    closedir(d);
    return names;
  }

  std::mutex mutex_;
  std::map<FolderIdentity, std::map<std::string, std::vector<std::string>>> folders_;
};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool TemporaryOf(const std::string& name, const std::string& output) {
  const std::string head = output + Tag();
  if (name.size() != head.size() + kRandomDigits || name.compare(0, head.size(), head) != 0) return false;
  for (size_t i = head.size(); i < name.size(); ++i) {
    if (!IsHexDigit(name[i])) return false;
  }
  return true;
}

void RemoveStaleTemporaries(const std::string& path) {
  static TemporaryNames* names = new TemporaryNames;  // never destroyed: threads may still use it at exit
  const Descriptor folder(open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return;
  for (const std::string& name : names->Take(folder.Get(), BaseName(path))) RemoveIfStale(folder.Get(), name);
}

}  // namespace bmpf_tool
