/*
 * Holds the one table that ties Windows cursor roles to X11 names, and guesses a role from a file
 * name. The position of a role in the table is its identity elsewhere: install.inf code reads and
 * writes scheme lists by that index, and theme conversion keys its maps by it. The guess reduces a
 * file name to lower-case words, compares the whole name with the table first, and tries single
 * words only when that finds nothing.
 */
#include "cursors/cursor_roles.h"

#include <ctype.h>

namespace bmpf_tool {

const std::vector<CursorRole>& CursorRoles() {
  // Built on the first call and kept, so the returned reference stays good. Inserting or moving an
  // entry shifts every later index and with it the positions in a scheme's list. File words must
  // be lower-case letters and digits only, since they are compared with names stripped of
  // everything else.
  static const std::vector<CursorRole> roles = {
      {"Arrow", {"arrow", "normal", "pointer"}, "left_ptr", {"default", "arrow", "top_left_arrow", "left-arrow"}},
      {"Help", {"help", "question"}, "help", {"question_arrow", "whats_this", "left_ptr_help"}},
      {"AppStarting",
       {"appstarting", "working", "background", "progress"},
       "left_ptr_watch",
       {"progress", "half-busy"}},
      {"Wait", {"wait", "busy"}, "watch", {"wait"}},
      {"Crosshair", {"cross", "precision"}, "crosshair", {"cross", "tcross"}},
      {"IBeam", {"ibeam", "text", "beam"}, "xterm", {"text", "ibeam"}},
      {"NWPen", {"pen", "handwriting"}, "pencil", {"handwriting"}},
      {"No",
       {"unavailable", "unavailiable", "no", "forbidden"},
       "not-allowed",
       {"circle", "crossed_circle", "forbidden", "no-drop"}},
      {"SizeNS",
       {"sizens", "vert", "vertical", "ns"},
       "sb_v_double_arrow",
       {"size_ver", "ns-resize", "row-resize", "v_double_arrow", "n-resize", "s-resize", "top_side", "bottom_side"}},
      {"SizeWE",
       {"sizewe", "horz", "horiz", "horizontal", "we", "ew"},
       "sb_h_double_arrow",
       {"size_hor", "ew-resize", "col-resize", "h_double_arrow", "e-resize", "w-resize", "left_side", "right_side"}},
      {"SizeNWSE",
       {"sizenwse", "dgn1", "nwse", "diagonalresize1", "diagonal1"},
       "bd_double_arrow",
       {"size_fdiag", "nwse-resize", "nw-resize", "se-resize", "top_left_corner", "bottom_right_corner"}},
      {"SizeNESW",
       {"sizenesw", "dgn2", "nesw", "diagonalresize2", "diagonal2"},
       "fd_double_arrow",
       {"size_bdiag", "nesw-resize", "ne-resize", "sw-resize", "top_right_corner", "bottom_left_corner"}},
      {"SizeAll", {"sizeall", "move"}, "fleur", {"size_all", "move", "all-scroll"}},
      {"UpArrow", {"uparrow", "alternate", "up"}, "up_arrow", {"center_ptr", "sb_up_arrow"}},
      {"Hand", {"hand", "link"}, "hand2", {"pointer", "pointing_hand", "hand1", "hand"}},
  };
  return roles;
}

namespace {

// The name without folder and extension, in lower case, its words joined
// ("Normal Select.ani" gives "normalselect", its words "normal", "select").
std::vector<std::string> Words(const std::string& name, std::string* joined) {
  // With no slash, npos + 1 wraps to 0 and the whole name is kept; with no dot, npos as the length
  // keeps the whole stem.
  std::string stem = name.substr(name.find_last_of('/') + 1);
  stem = stem.substr(0, stem.find_last_of('.'));
  std::vector<std::string> words(1);
  for (const char c : stem) {
    if (isalnum(static_cast<unsigned char>(c))) {
      words.back() += static_cast<char>(tolower(static_cast<unsigned char>(c)));
      *joined += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    } else if (!words.back().empty()) {
      // A new word starts only after a non-empty one, so a run of separators makes one break. A
      // separator at the end still leaves an empty last word, which matches nothing in the table.
      words.emplace_back();
    }
  }
  return words;
}

}  // namespace

int RoleOfFileName(const std::string& name) {
  std::string joined;
  const std::vector<std::string> words = Words(name, &joined);
  const std::vector<CursorRole>& roles = CursorRoles();
  // A name that is a role's own name, its X11 name or one of its words
  // whole first ("Diagonal Resize 1"), then a word of it.
  for (size_t r = 0; r < roles.size(); ++r) {
    std::string own;
    for (const char* c = roles[r].windows; *c; ++c) own += static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    if (joined == own || joined == roles[r].x11) return static_cast<int>(r);
    for (const char* word : roles[r].fileWords) {
      if (joined == word) return static_cast<int>(r);
    }
  }
  // The order of words in the name decides before the order of roles: "Link Select.ani" has no
  // whole match as "linkselect", then "link" gives Hand, index 14.
  for (const std::string& w : words) {
    for (size_t r = 0; r < roles.size(); ++r) {
      for (const char* word : roles[r].fileWords) {
        if (w == word) return static_cast<int>(r);
      }
    }
  }
  return -1;
}

}  // namespace bmpf_tool
