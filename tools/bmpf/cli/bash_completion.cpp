#include "cli/bash_completion.h"

#include <ctype.h>

namespace bmpf_tool {
namespace {

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// What a value may be, from its name: "f" for a file, "d" for a folder,
// else the lowercase words it lists ("N|largest|all": largest all), or
// "n" when it lists none (a number: nothing to offer).
std::string ValueKind(const std::string& valueName) {
  if (valueName.find("FILE") != std::string::npos || valueName.find("LIST") != std::string::npos) return "f";
  if (valueName.find("DIR") != std::string::npos) return "d";
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= valueName.size()) {
    const size_t bar = valueName.find('|', start);
    const std::string word = valueName.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!word.empty() && islower(static_cast<unsigned char>(word[0]))) words.push_back(word);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return words.empty() ? "n" : Join(words);
}

// The options of `app` ("-j --jobs ..."), and in *values one case arm a
// value option, "--jobs|-j) kind=...;;".
std::string OptionWords(const CLI::App& app, std::string* values) {
  std::vector<std::string> names;
  for (const OptionGroup& group : OptionGroups(app)) {
    for (const CLI::Option* option : group.options) {
      std::vector<std::string> these;
      for (const std::string& s : option->get_snames()) these.push_back("-" + s);
      for (const std::string& l : option->get_lnames()) these.push_back("--" + l);
      names.insert(names.end(), these.begin(), these.end());
      if (option->get_expected_min() == 0) continue;
      std::string pattern;
      for (const std::string& n : these) pattern += (pattern.empty() ? "" : "|") + n;
      *values += "        " + pattern + ") kind='" + ValueKind(option->get_type_name()) + "' ;;\n";
    }
  }
  return Join(names);
}

// The common options that take a value, "--max-pixels" or "-a|--bb".
std::string ValuePattern(const CLI::App& root) {
  std::string pattern;
  for (const CLI::Option* option : root.get_options()) {
    if (option->get_expected_min() == 0 || option->get_positional()) continue;
    for (const std::string& s : option->get_snames()) pattern += (pattern.empty() ? "-" : "|-") + s;
    for (const std::string& l : option->get_lnames()) pattern += (pattern.empty() ? "--" : "|--") + l;
  }
  return pattern;
}

}  // namespace

std::string BashCompletion(const CLI::App& root) {
  std::string commonValues;
  const std::string common = OptionWords(root, &commonValues);
  std::vector<std::string> commandNames = {"help"};
  std::string perCommand, valueArms;
  for (const Command& c : Commands()) {
    commandNames.push_back(c.name);
    std::string values;
    perCommand +=
        "    " + std::string(c.name) + ") opts='" + OptionWords(*root.get_subcommand(c.name), &values) + "' ;;\n";
    valueArms += "      " + std::string(c.name) + ")\n        case $prev in\n" + values + "        esac ;;\n";
  }
  std::string out = "# bash completion for bmpf, made from its option table when bmpf is built.\n";
  out += "_bmpf() {\n";
  out += "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  out += "  local command='' kind='' opts='' i\n";
  out += "  # The command is the first word that is neither an option nor a common option's value.\n";
  out += "  for ((i = 1; i < COMP_CWORD; i++)); do\n";
  out += "    case ${COMP_WORDS[i]} in\n";
  out += "      " + ValuePattern(root) + ") ((i++)) ;;\n";
  out += "      -*) ;;\n";
  out += "      *) command=${COMP_WORDS[i]}; break ;;\n";
  out += "    esac\n";
  out += "  done\n";
  // What the option before the word takes: words, a file, a folder, or nothing to offer.
  out += "  case $prev in\n" + commonValues;
  out += "    *)\n";
  out += "      case $command in\n" + valueArms + "      esac ;;\n";
  out += "  esac\n";
  out += "  case $kind in\n";
  out += "    f) COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames 2>/dev/null; return ;;\n";
  out += "    d) COMPREPLY=($(compgen -d -- \"$cur\")); compopt -o filenames 2>/dev/null; return ;;\n";
  out += "    n) return ;;\n";
  out += "    ?*) COMPREPLY=($(compgen -W \"$kind\" -- \"$cur\")); return ;;\n";
  out += "  esac\n";
  // Before the command: the common options, or the commands.
  out += "  if [[ -z $command ]]; then\n";
  out += "    if [[ $cur == -* ]]; then\n";
  out += "      COMPREPLY=($(compgen -W '" + common + "' -- \"$cur\"))\n";
  out += "    else\n";
  out += "      COMPREPLY=($(compgen -W '" + Join(commandNames) + "' -- \"$cur\"))\n";
  out += "    fi\n";
  out += "    return\n";
  out += "  fi\n";
  // After it: its options and the common ones, or files.
  out += "  case $command in\n" + perCommand;
  out += "    help) COMPREPLY=($(compgen -W '" + Join(commandNames) + "' -- \"$cur\")); return ;;\n";
  out += "  esac\n";
  out += "  if [[ $cur == -* ]]; then\n";
  out += "    COMPREPLY=($(compgen -W \"$opts " + common + "\" -- \"$cur\"))\n";
  out += "  else\n";
  out += "    COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames 2>/dev/null\n";
  out += "  fi\n";
  out += "}\n";
  out += "complete -F _bmpf bmpf\n";
  return out;
}

}  // namespace bmpf_tool
