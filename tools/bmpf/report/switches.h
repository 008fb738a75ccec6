// The common switches of the command line, as they were given, passed to
// the code whose behaviour they change.
#pragma once

namespace bmpf_tool {

struct Switches {
  bool quiet = false;      // -q: warnings, notes and progress are not shown
  bool strict = false;     // --strict: a warning (data cut short, colours lost) is an error instead
  bool force = false;      // --force: what bmpf would refuse for safety it does (binary output to a
                           // terminal, extract's existing pages, icon over an existing file)
  bool noClobber = false;  // -n: an existing file is never replaced
};

}  // namespace bmpf_tool
