#include "files/spooled_input.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "files/temporary_files.h"

namespace bmpf_tool {
namespace {

// A copied input: its temporary file, or why it could not be made.
struct Spool {
  std::string path;
  std::string error;
};

// Never destroyed, as the exit handler that removes the copies uses them.
std::mutex& SpoolLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::map<std::string, Spool>& Spools() {
  static std::map<std::string, Spool>* spools = new std::map<std::string, Spool>;
  return *spools;
}

void RemoveSpools() {
  for (const auto& spool : Spools()) {
    if (!spool.second.path.empty()) ForgetTemporary(spool.second.path, true);
  }
}

bool NeedsSpool(const std::string& name) {
  if (name == "-") return true;
  struct stat st;
  return stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Copies the input into a new temporary file.
Spool MakeSpool(const std::string& name) {
  Spool spool;
  spool.path = MakeTemporary(TemporaryFolder() + "/bmpf-input", kPartTag, 0600);
  if (spool.path.empty()) {
    spool.error = std::string("cannot make a temporary copy of the input: ") + strerror(errno);
    return spool;
  }
  FILE* in = name == "-" ? stdin : fopen(name.c_str(), "rb");
  FILE* out = fopen(spool.path.c_str(), "wb");
  if (!in || !out) {
    spool.error =
        std::string(in ? "cannot write a temporary copy of the input: " : "cannot open the file: ") + strerror(errno);
  } else {
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, in)) > 0 && fwrite(chunk, 1, got, out) == got) {
    }
    if (ferror(in)) spool.error = std::string("cannot read the input: ") + strerror(errno);
  }
  if (out && (ferror(out) || fclose(out) != 0) && spool.error.empty()) {
    spool.error = "cannot write a temporary copy of the input (disk full?)";
  }
  if (in && in != stdin) fclose(in);
  return spool;
}

}  // namespace

std::string InputPath(const std::string& name, std::string* error) {
  if (!NeedsSpool(name)) return name;
  std::lock_guard<std::mutex> lock(SpoolLock());
  if (Spools().empty()) atexit(RemoveSpools);
  auto found = Spools().find(name);
  if (found == Spools().end()) found = Spools().emplace(name, MakeSpool(name)).first;
  *error = found->second.error;
  return error->empty() ? found->second.path : "";
}

std::string InputName(const std::string& name) { return name == "-" ? "standard input" : name; }

}  // namespace bmpf_tool
