// `cmake --install` into a temporary prefix, then the installed launcher as a player starts it: a home of
// its own, headless. The player's folder gets the score file made from the shipped table, once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_mutation.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) { return ReadWholeFile(p.c_str()); }

void WriteAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Lines the game wrote through its failure log.
std::string FailureLines(const std::string& output) {
  std::string lines, line;
  std::istringstream in(output);
  while (std::getline(in, line))
    if (line.rfind("kaldo: ", 0) == 0) lines += line + "\n";
  return lines;
}

// One installation for every case the process runs (CTest runs each case alone; a plain run shares it).
class InstalledGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir("kaldo_install");
    installLog_ = new ChildResult(
        RunChild({KALDO_CMAKE, "--install", KALDO_BINARY_DIR, "--prefix", Prefix().string()}));
  }
  static void TearDownTestSuite() {
    delete installLog_;
    delete root_;
  }
  void SetUp() override { ASSERT_EQ(installLog_->exitCode, 0) << installLog_->output; }

  static fs::path Prefix() { return root_->Path() / "prefix with a player's name"; }
  static fs::path Content() { return Prefix() / "share/kaldo"; }
  static std::string DefaultScores() { return ReadAll(Content() / "DATA/Score.default.data"); }

  // The installed launcher with only these variables of the player's set (HOME, XDG_DATA_HOME), started
  // through `through` (a program and its arguments) when given.
  static ChildResult Play(const std::map<std::string, std::optional<std::string>>& player,
                          std::vector<std::string> through = {}) {
    std::map<std::string, std::optional<std::string>> env = {
        {"HOME", std::nullopt},          {"XDG_DATA_HOME", std::nullopt},  {"SDL_VIDEODRIVER", "offscreen"},
        {"SDL_AUDIODRIVER", "dummy"},    {"ASAN_OPTIONS", "detect_leaks=0"}};
    for (const auto& [name, value] : player) env[name] = value;
    through.insert(through.end(), {(Prefix() / "bin/kaldo").string(), "--headless", "--quit-after", "1500"});
    return RunChild(through, env, root_->Path());
  }

  static inline TempDir* root_ = nullptr;
  static inline ChildResult* installLog_ = nullptr;
};

TEST_F(InstalledGame, LaysOutTheProgramTheLauncherAndTheContentWithoutAScoreFile) {
  for (const char* file : {"bin/kaldo", "libexec/kaldo/kaldo"}) {
    SCOPED_TRACE(file);
    const fs::perms perms = fs::status(Prefix() / file).permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  }
  for (const char* file : {"XFILE/hero_sword.x", "BMP/title.bmp", "WAV/decide2.wav", "SOUND/k12.mp3",
                           "DATA/chardata000.data", "DATA/Score.default.data"})
    EXPECT_TRUE(fs::is_regular_file(Content() / file)) << file;
  // The player's scores are made per player, never shipped; nor is the build's own bookkeeping.
  for (auto& e : fs::recursive_directory_iterator(Prefix())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name != "Score.data" && name[0] != '.' && name.find(".part") == std::string::npos) << e.path();
  }
}

struct PlayerCase {
  const char* name;
  bool xdgDataHome;       // XDG_DATA_HOME set (to a folder of its own) besides HOME
  const char* oldScores;  // a score file already in the player's folder, or null
};
void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.name; }

class InstalledGameForAPlayer : public InstalledGame, public ::testing::WithParamInterface<PlayerCase> {};

TEST_P(InstalledGameForAPlayer, StartsInThePlayersFolderAndKeepsTheScoreFileThere) {
  const PlayerCase& c = GetParam();
  TempDir player("kaldo_player");
  const fs::path home = player.Path() / "home", xdg = player.Path() / "xdg data";
  fs::create_directories(home);
  std::map<std::string, std::optional<std::string>> env = {{"HOME", home.string()}};
  if (c.xdgDataHome) env["XDG_DATA_HOME"] = xdg.string();
  const fs::path folder = (c.xdgDataHome ? xdg : home / ".local/share") / "kaldo";
  const fs::path scores = folder / "DATA/Score.data";
  if (c.oldScores) WriteAll(scores, c.oldScores);

  const ChildResult run = Play(env);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Every file the title opens was found from the player's folder.
  EXPECT_EQ(FailureLines(run.output), "");
  ASSERT_TRUE(fs::is_regular_file(scores));
  EXPECT_EQ(ReadAll(scores), c.oldScores ? std::string(c.oldScores) : DefaultScores());
  // Nothing was made where the other variable points.
  EXPECT_FALSE(fs::exists(c.xdgDataHome ? home / ".local" : xdg));

  // A second start changes nothing of the player's.
  ASSERT_EQ(Play(env).exitCode, 0);
  EXPECT_EQ(ReadAll(scores), c.oldScores ? std::string(c.oldScores) : DefaultScores());
}

INSTANTIATE_TEST_SUITE_P(
    Players, InstalledGameForAPlayer,
    ::testing::Values(PlayerCase{"FirstStartUnderHome", false, nullptr},
                      PlayerCase{"FirstStartUnderXdgDataHome", true, nullptr},
                      PlayerCase{"GradesAlreadyKept", false,
                                 "1,4,\r\n1,2,\r\n0,0,\r\n0,0,\r\n0,0,\r\n0,0,\r\n0,0,\r\n0,0,\r\n0,0,\r\n"}));

// ---- A player's folder that cannot be written ----

// Folders whose write permission is taken away for a test's time and given back afterwards.
class WritesRefused {
 public:
  explicit WritesRefused(std::vector<fs::path> folders) : folders_(std::move(folders)) {
    for (const fs::path& f : folders_) fs::permissions(f, kWrite, fs::perm_options::remove);
  }
  ~WritesRefused() {
    for (const fs::path& f : folders_) fs::permissions(f, kWrite, fs::perm_options::add);
  }
  WritesRefused(const WritesRefused&) = delete;
  WritesRefused& operator=(const WritesRefused&) = delete;

 private:
  static constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::vector<fs::path> folders_;
};

// What to start a program through so that the folders' modes hold for it: nothing for a user; for root,
// whom modes do not stop, setpriv without the capabilities that override them.
std::vector<std::string> HeldByModes() {
  if (geteuid() != 0) return {};
  for (const char* setpriv : {"/usr/bin/setpriv", "/bin/setpriv"})
    if (fs::exists(setpriv)) return {setpriv, "--bounding-set=-dac_override,-dac_read_search", "--"};
  return {};
}

struct ReadOnlyCase {
  const char* name;
  bool startedBefore;  // the player's folder was made by an earlier start
  const char* gone;    // then this, in the player's folder, was removed (null: nothing)
  const char* line;    // the launcher's line, "@" standing for the player's folder (null: the game starts)
};
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class InstalledGameInAReadOnlyFolder : public InstalledGame, public ::testing::WithParamInterface<ReadOnlyCase> {};

// The data folder, the player's folder and its DATA/ can be read but not written: the game starts when
// everything is in place, and otherwise the launcher names the first thing it could not make, and where.
TEST_P(InstalledGameInAReadOnlyFolder, StartsWhenAllIsInPlaceAndOtherwiseNamesWhatItCannotMake) {
  const ReadOnlyCase& c = GetParam();
  TempDir player("kaldo_player");
  const fs::path base = player.Path() / "xdg data", folder = base / "kaldo";
  const std::map<std::string, std::optional<std::string>> env = {{"XDG_DATA_HOME", base.string()}};
  fs::create_directories(base);
  if (c.startedBefore) {
    ASSERT_EQ(Play(env).exitCode, 0);
  }
  if (c.gone) {
    ASSERT_TRUE(fs::remove(folder / c.gone)) << c.gone;
  }
  std::vector<fs::path> folders = {base};
  for (const fs::path& f : {folder, folder / "DATA"})
    if (fs::is_directory(f)) folders.push_back(f);
  const std::string scores = fs::exists(folder / "DATA/Score.data") ? ReadAll(folder / "DATA/Score.data") : "";

  WritesRefused refused(folders);
  const std::vector<std::string> through = HeldByModes();
  std::vector<std::string> probe = through;
  probe.insert(probe.end(), {"/bin/sh", "-c", ": > \"$0/probe\"", base.string()});
  if (RunChild(probe).exitCode == 0) GTEST_SKIP() << "a folder without write permission is written to here";

  const ChildResult run = Play(env, through);
  if (!c.line) {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FailureLines(run.output), "");
    EXPECT_EQ(ReadAll(folder / "DATA/Score.data"), scores);
    return;
  }
  std::string line = c.line;
  line.replace(line.find('@'), 1, folder.string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Players, InstalledGameInAReadOnlyFolder,
    ::testing::Values(
        ReadOnlyCase{"EverythingInPlace", true, nullptr, nullptr},
        ReadOnlyCase{"NothingMadeYet", false, nullptr,
                     "kaldo: player folder \"@/DATA\": cannot be made: Permission denied"},
        ReadOnlyCase{"ALinkMissing", true, "BMP",
                     "kaldo: link to the game's content \"@/BMP\": cannot be made: Permission denied"},
        ReadOnlyCase{"TheScoreFileMissing", true, "DATA/Score.data",
                     "kaldo: score file \"@/DATA/Score.data\": cannot be made: Permission denied"}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

TEST_F(InstalledGame, WithoutAHomeSaysSoAndStartsNothing) {
  const ChildResult run = Play({});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(FailureLines(run.output), "kaldo: player folder: neither HOME nor XDG_DATA_HOME is set\n");
}

// DESTDIR stages the files under another root with the prefix inside it, and the staged launcher still
// finds its program (a package's files are tried before they reach their place).
TEST(Install, HonoursDestdir) {
  TempDir stage("kaldo_destdir");
  const ChildResult install = RunChild({KALDO_CMAKE, "--install", KALDO_BINARY_DIR, "--prefix", "/opt/kaldo-test"},
                                       {{"DESTDIR", stage.Path().string()}});
  ASSERT_EQ(install.exitCode, 0) << install.output;
  const fs::path prefix = stage.Path() / "opt/kaldo-test";
  EXPECT_TRUE(fs::is_regular_file(prefix / "bin/kaldo"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "libexec/kaldo/kaldo"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/kaldo/SOUND/totheHeaven.mp3"));
  EXPECT_FALSE(fs::exists("/opt/kaldo-test"));
}

// The content is made again when anything it is made from changes: the generator, the font, the height
// file. Asked of Ninja's own record of the rule.
TEST(ContentRule, DependsOnTheGeneratorTheFontAndTheHeightFile) {
  if (std::string(KALDO_GENERATOR) != "Ninja") GTEST_SKIP() << "the rule is read through Ninja";
  const ChildResult query =
      RunChild({KALDO_MAKE_PROGRAM, "-C", KALDO_BINARY_DIR, "-t", "query", "data/.generated.stamp"});
  ASSERT_EQ(query.exitCode, 0) << query.output;
  for (const std::string& input : {std::string("tools/gen"), std::string(KALDO_FONT_FILE),
                                  std::string("data/DATA/mdata.data")})
    EXPECT_NE(query.output.find("    " + input + "\n"), std::string::npos) << input << " in\n" << query.output;
}

}  // namespace
