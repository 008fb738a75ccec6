/*
 * Holds the table of commands and the helpers that declare their options on CLI11. A command's
 * define function calls the Add helpers, which tie each option to storage the caller owns; parsing
 * later writes there, so that storage must outlive the parse. OptionGroups and OptionNames go the
 * other way and read the declared options back for display.
 */
#include "cli/option_table.h"

#include "cli/commands.h"

namespace bmpf_tool {

const std::vector<Command>& Commands() {
  // Built on the first call and kept for the rest of the run, so references to its entries stay
  // valid.
  static const std::vector<Command> commands = {
      {"info", "show what bitmap, icon and cursor files hold", kInfoText, DefineInfo},
      {"convert", "convert between PNG and the bitmap, icon and cursor formats", kConvertText, DefineConvert},
      {"extract", "write the pages of an icon or cursor file as PNG", kExtractText, DefineExtract},
      {"sheet", "draw every page of a file side by side on one PNG", kSheetText, DefineSheet},
      {"icon", "build an icon or cursor file from several images", kIconText, DefineIcon},
      {"delete-page", "delete one page of an icon or cursor file in place", kDeletePageText, DefineDeletePage},
      {"compact", "drop the bytes no page uses from an icon or cursor file", kCompactText, DefineCompact},
      {"animate", "build or edit an animated cursor (.ani) from frames", kAnimateText, DefineAnimate},
      {"theme", "convert a whole cursor theme between Windows and X11", kThemeText, DefineTheme},
      {"check", "tell what an icon or cursor file lacks or gets wrong", kCheckText, DefineCheck},
  };
  return commands;
}

CLI::Option* AddFlag(CLI::App* app, const std::string& names, bool* value, const std::string& help) {
  return app->add_flag(names, *value, help)->disable_flag_override()->group(kOptionsGroup);
}

CLI::Option* AddValue(CLI::App* app, const std::string& names, const std::string& valueName, OptionValue* value,
                      const std::string& help) {
  // A callback, not a plain binding, so that `given` is recorded along with the text. With
  // TakeLast, "-j 2 -j 4" leaves "4".
  return app
      ->add_option_function<std::string>(
          names,
          [value](const std::string& text) {
            value->text = text;
            value->given = true;
          },
          help)
      ->type_name(valueName)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->group(kOptionsGroup);
}

CLI::Option* AddValues(CLI::App* app, const std::string& names, const std::string& valueName,
                       std::vector<std::string>* values, const std::string& help) {
  // Without allow_extra_args(false) a vector option would go on taking the words after its value,
  // operands included.
  return app->add_option(names, *values, help)->type_name(valueName)->allow_extra_args(false)->group(kOptionsGroup);
}

void AddOperands(CLI::App* app, std::vector<std::string>* operands) {
  // Hidden (no group): the synopsis names the operands.
  app->add_option("operands", *operands)->group("");
}

}  // namespace bmpf_tool

namespace bmpf_tool {

std::string OptionNames(const CLI::Option& option) {
  std::string names;
  for (const std::string& s : option.get_snames()) names += (names.empty() ? "-" : ", -") + s;
  for (const std::string& l : option.get_lnames()) names += (names.empty() ? "--" : ", --") + l;
  // A flag expects no value, so its names stand alone; an option that needs one gets its value
  // name, as in "-j, --jobs N".
  if (option.get_expected_min() > 0) names += " " + option.get_type_name();
  return names;
}

std::vector<OptionGroup> OptionGroups(const CLI::App& app) {
  std::vector<OptionGroup> groups;
  for (const CLI::Option* option : app.get_options()) {
    // An empty group marks a hidden option, such as the operands.
    if (option->get_group().empty()) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const OptionGroup& g) { return g.heading == option->get_group(); });
    // Adding a group may move the vector's storage, so `group` is taken anew from what insert
    // returns. Groups keep the order in which they first appear.
    if (group == groups.end()) group = groups.insert(groups.end(), OptionGroup{option->get_group(), {}});
    group->options.push_back(option);
  }
  return groups;
}

}  // namespace bmpf_tool
