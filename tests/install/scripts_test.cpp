// The scripts around the build: what scripts/setup.sh asks apt for and how.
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

void WriteFile(const fs::path& p, const std::string& bytes, bool program = false) {
  std::ofstream(p, std::ios::binary) << bytes;
  if (program) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

struct SetupCase {
  const char* purpose;
  bool lame;  // the lame program is among the packages asked for
};
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.purpose; }

class SetupScript : public ::testing::TestWithParam<SetupCase> {};

// A user with sudo on a machine that lacks every package: apt-get, run through a sudo that resets the
// environment as sudo does, records how it was called; the build stops at once after it.
TEST_P(SetupScript, InstallsThroughSudoWithoutQuestionsAndAsksForLameOnlyToTest) {
  TempDir dir("kaldo_setup");
  const fs::path bin = dir.Path() / "bin", record = dir.Path() / "apt-get calls";
  fs::create_directories(bin);
  WriteFile(bin / "id", "#!/bin/sh\necho 1000\n", true);
  WriteFile(bin / "dpkg-query", "#!/bin/sh\nexit 1\n", true);
  WriteFile(bin / "sudo", "#!/bin/sh\nexec env -i PATH=\"$PATH\" \"$@\"\n", true);
  WriteFile(bin / "apt-get",
            "#!/bin/sh\necho \"DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset} $*\" >> '" + record.string() + "'\n", true);
  WriteFile(bin / "cmake", "#!/bin/sh\nexit 1\n", true);

  const ChildResult run =
      RunChild({"/bin/bash", std::string(KALDO_SOURCE_DIR) + "/scripts/setup.sh", GetParam().purpose,
                (dir.Path() / "build").string()},
               {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"DEBIAN_FRONTEND", std::nullopt}, {"CC", std::nullopt},
                {"CXX", std::nullopt}, {"DISPLAY", ":0"}});
  EXPECT_NE(run.exitCode, 0) << run.output;  // the build did not configure
  const std::string calls = ReadWholeFile(record.c_str());
  std::istringstream in(calls);
  std::string call, line;
  while (std::getline(in, call))
    if (call.find(" install ") != std::string::npos) line = call;
  ASSERT_FALSE(line.empty()) << run.output << calls;
  EXPECT_EQ(line.rfind("DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends ", 0), 0u) << calls;
  EXPECT_NE(line.find(" libmp3lame-dev "), std::string::npos) << line;
  EXPECT_EQ(line.find(" lame ") != std::string::npos, GetParam().lame) << line;
}

INSTANTIATE_TEST_SUITE_P(Purposes, SetupScript, ::testing::Values(SetupCase{"play", false}, SetupCase{"test", true}),
                         [](const ::testing::TestParamInfo<SetupCase>& info) { return info.param.purpose; });

}  // namespace
