// The program's options: a value that a known option cannot take is named as such, with the form the
// option takes, and nothing starts (status 2, as for an unknown option).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

// Form printed after every --battle error, whether the value is malformed or missing.
const std::string kBattleForm =
    "HHHH:M, H = 1 for each hero taking part and 0 for the others (at least one 1), M = difficulty 0, 1 or 2";
// 2147483647 is the largest 32-bit signed int; the cases try one past it and a 20-digit number.
const std::string kQuitAfterForm = "MS, a whole number of milliseconds from 0 to 2147483647";
// Printed after an unknown option in place of a single option's form.
const std::string kUsage = "usage: kaldo [--windowed] [--headless] [--quit-after MS] [--battle HHHH:M]";

// Builds the whole line the program prints for a rejected value, newline included, so each case
// compares the complete output.
std::string NotValid(const std::string& value, const std::string& option, const std::string& form) {
  return "kaldo: command line: \"" + value + "\" is not a valid value for " + option + "; it takes " + form + "\n";
}

// name becomes the generated test's name through the naming lambda and PrintTo.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;  // after "--headless"
  std::string line;               // everything the program prints
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class BadOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(BadOption, IsNamedWithWhatItTakesAndNothingStarts) {
  std::vector<std::string> args = {KALDO_GAME_PROGRAM, "--headless"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  // The program runs as a child with offscreen video, dummy audio and leak detection off.
  const ChildResult run = RunChild(args, {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
                                          {"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_EQ(run.exitCode, 2);
  // Both status and full output must match, so any extra printed line fails the case.
  EXPECT_EQ(run.output, GetParam().line);
}

// Each case that leaves the battle out still quits on its own, so a program that started anyway ends.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadOption,
    ::testing::Values(
        OptionCase{"BattleOfTwoDigits", {"--quit-after", "0", "--battle", "99"},
                   NotValid("99", "--battle", kBattleForm)},
        OptionCase{"BattleWithoutAHero", {"--quit-after", "0", "--battle", "0000:1"},
                   NotValid("0000:1", "--battle", kBattleForm)},
        OptionCase{"BattleOfAnUnknownDifficulty", {"--quit-after", "0", "--battle", "1111:3"},
                   NotValid("1111:3", "--battle", kBattleForm)},
        OptionCase{"BattleWithoutItsValue", {"--quit-after", "0", "--battle"},
                   "kaldo: command line: --battle needs a value: " + kBattleForm + "\n"},
        OptionCase{"QuitAfterWithoutItsValue", {"--quit-after"},
                   "kaldo: command line: --quit-after needs a value: " + kQuitAfterForm + "\n"},
        OptionCase{"QuitAfterAWord", {"--quit-after", "soon"}, NotValid("soon", "--quit-after", kQuitAfterForm)},
        OptionCase{"QuitAfterANegativeTime", {"--quit-after", "-5"}, NotValid("-5", "--quit-after", kQuitAfterForm)},
        OptionCase{"QuitAfterAUnit", {"--quit-after", "5s"}, NotValid("5s", "--quit-after", kQuitAfterForm)},
        OptionCase{"QuitAfterAnEmptyValue", {"--quit-after", ""}, NotValid("", "--quit-after", kQuitAfterForm)},
        OptionCase{"QuitAfterMoreThanItTakes", {"--quit-after", "2147483648"},
                   NotValid("2147483648", "--quit-after", kQuitAfterForm)},
        OptionCase{"QuitAfterPastALong", {"--quit-after", "99999999999999999999"},
                   NotValid("99999999999999999999", "--quit-after", kQuitAfterForm)},
        OptionCase{"UnknownOption", {"--quit-after", "0", "--fullscreen"},
                   "kaldo: command line: unknown option \"--fullscreen\"; " + kUsage + "\n"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

}  // namespace
