// The scripts around the build: what scripts/setup.sh asks apt for and how, and the figures that
// scripts/check-fresh-debian.sh's summary takes from each command's log (scripts/log-counts.sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_mutation.h"

namespace fs = std::filesystem;

namespace {

// Creates no folders, so the parent must already exist. With `program` set, the owner gains read,
// write and execute, so the file can run as a command found on PATH.
void WriteFile(const fs::path& p, const std::string& bytes, bool program = false) {
  std::ofstream(p, std::ios::binary) << bytes;
  if (program) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

// The purpose is passed to setup.sh as its first argument and also names the generated test.
struct SetupCase {
  const char* purpose;
  bool lame;  // the lame program is among the packages asked for
};
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.purpose; }

class SetupScript : public ::testing::TestWithParam<SetupCase> {};

// A user with sudo on a machine that lacks every package: apt-get, run through a sudo that resets the
// environment as sudo does, records how it was called; the build stops at once after it.
TEST_P(SetupScript, InstallsThroughSudoWithoutQuestionsAndAsksForLameOnlyToTest) {
  // Each stub below sits in `bin`, which comes first on PATH, so the script finds the stub before
  // any real command of that name.
  TempDir dir("kaldo_setup");
  const fs::path bin = dir.Path() / "bin", record = dir.Path() / "apt-get calls";
  fs::create_directories(bin);
  // The stub prints 1000 as the user id, so the script sees a user who is not root.
  WriteFile(bin / "id", "#!/bin/sh\necho 1000\n", true);
  // The stub exits 1 for every query, so every package looks missing and all of them are asked
  // for.
  WriteFile(bin / "dpkg-query", "#!/bin/sh\nexit 1\n", true);
  // `env -i` empties the environment and keeps only PATH. A DEBIAN_FRONTEND exported before sudo
  // is lost; one given as an argument after sudo survives, because env treats leading NAME=VALUE
  // arguments as assignments.
  WriteFile(bin / "sudo", "#!/bin/sh\nexec env -i PATH=\"$PATH\" \"$@\"\n", true);
  // Each call appends one line with the frontend it saw ("unset" if none) and its arguments, so
  // the test can check how apt-get was called.
  WriteFile(bin / "apt-get",
            "#!/bin/sh\necho \"DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset} $*\" >> '" + record.string() + "'\n", true);
  // A failing cmake ends the script right after the installs, so nothing is configured or built.
  WriteFile(bin / "cmake", "#!/bin/sh\nexit 1\n", true);

  // DEBIAN_FRONTEND, CC and CXX are removed from the child's environment, so any value apt-get
  // records must come from the script itself.
  const ChildResult run =
      RunChild({"/bin/bash", std::string(KALDO_SOURCE_DIR) + "/scripts/setup.sh", GetParam().purpose,
                (dir.Path() / "build").string()},
               {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"DEBIAN_FRONTEND", std::nullopt}, {"CC", std::nullopt},
                {"CXX", std::nullopt}, {"DISPLAY", ":0"}});
  EXPECT_NE(run.exitCode, 0) << run.output;  // the build did not configure
  const std::string calls = ReadWholeFile(record.c_str());
  std::istringstream in(calls);
  std::string call, line;
  // Only the last call containing " install " is kept, so other calls such as an index update are
  // skipped.
  while (std::getline(in, call))
    if (call.find(" install ") != std::string::npos) line = call;
  ASSERT_FALSE(line.empty()) << run.output << calls;
  // A match at position 0 means the recorded line begins with exactly this frontend and these
  // options.
  EXPECT_EQ(line.rfind("DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends ", 0), 0u) << calls;
  EXPECT_NE(line.find(" libmp3lame-dev "), std::string::npos) << line;
  // The spaces around the name keep the match whole. For example, " lame " does not match inside "
  // libmp3lame-dev ", because there "lame" follows "mp3" and not a space.
  EXPECT_EQ(line.find(" lame ") != std::string::npos, GetParam().lame) << line;
}

INSTANTIATE_TEST_SUITE_P(Purposes, SetupScript, ::testing::Values(SetupCase{"play", false}, SetupCase{"test", true}),
                         [](const ::testing::TestParamInfo<SetupCase>& info) { return info.param.purpose; });

struct LogCase {
  const char* name;
  std::string log;
  std::string figures;
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogCounts : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogCounts, GiveTheTestsPassedTheCompilerWarningsAndTheFuzzFindings) {
  TempDir dir("kaldo_log_counts");
  const fs::path log = dir.Path() / "step.log";
  WriteFile(log, GetParam().log);
  const ChildResult run =
      RunChild({"/bin/bash", std::string(KALDO_SOURCE_DIR) + "/scripts/log-counts.sh", log.string()});
  EXPECT_EQ(run.exitCode, 0);
  // Every case expects exactly one line: tests, then warnings, then fuzz findings. "-" stands
  // where the log holds no test summary or no fuzz table.
  EXPECT_EQ(run.output, "tests passed: " + GetParam().figures + "\n");
}

// Three lines are warnings: the char_traits.h one, main.cpp's, and the linker's. The "In file
// included" line and the quoted source line are not counted, so the expected count is 3.
const std::string kBuild =
    "[1/3] Building CXX object platform/CMakeFiles/kx_core.dir/core/file.cpp.o\n"
    "In file included from /usr/include/c++/12/string:40,\n"
    "/usr/include/c++/12/bits/char_traits.h:431:56: warning: 'void* __builtin_memcpy' may overlap [-Wrestrict]\n"
    "  431 |         return static_cast<char_type*>(__builtin_memcpy(__s1, __s2, __n));\n"
    "[2/3] Building CXX object shell/CMakeFiles/kaldo.dir/main.cpp.o\n"
    "shell/main.cpp:12:7: warning: unused variable 'x' [-Wunused-variable]\n"
    "/usr/bin/ld: warning: creating DT_TEXTREL in a PIE\n"
    "[3/3] Linking CXX executable shell/kaldo\n";

INSTANTIATE_TEST_SUITE_P(
    Logs, LogCounts,
    ::testing::Values(
        LogCase{"RunWithoutWarnings", "[1/1] Linking CXX executable shell/kaldo\nkaldo: a game line, no warning: x\n",
                "-, compiler warnings: 0, fuzz findings: -"},
        LogCase{"BuildWithWarnings", kBuild, "-, compiler warnings: 3, fuzz findings: -"},
        LogCase{"TestsAllPassed",
                kBuild + "100% tests passed, 0 tests failed out of 812\n\nLabel Time Summary:\nbench = 9.1 sec\n",
                "812/812, compiler warnings: 3, fuzz findings: -"},
        LogCase{"TestsSomeFailed",
                "99% tests passed, 1 test failed out of 812\n\nThe following tests FAILED:\n  17 - A.B (Failed)\n",
                "811/812, compiler warnings: 0, fuzz findings: -"},
        LogCase{"FuzzTable",
                "fuzz_image: 10000 runs (log: build-fuzz/logs/image.log)\n\n"
                "| target | executions | coverage (cov / ft) | corpus | findings | slow inputs |\n"
                "|---|---|---|---|---|---|\n"
                "| fuzz_image | 10000 | 812 / 2230 | 301/95Kb | 2 | 1 |\n"
                "| fuzz_score | 10000 | 90 / 200 | 40/2Kb | 0 | 0 |\n\n"
                "| fuzz_image format | inputs | passed over (huge) | decoded |\n|---|---|---|---|\n"
                "| png | 40 | 0 | 12 |\n",
                "-, compiler warnings: 0, fuzz findings: 2 in 2 targets"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

}  // namespace
