// The save protocol both faces call, on its own: a side file that cannot be written keeps the
// previous one, a written one replaces it once committed, and a restore's attempts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Exceptions.h"
#include "ini/IniFiles.h"
#include "state/SaveProtocol.h"
#include "state/StateRules.h"

namespace st = Tenax::state;

namespace {

struct SaveProtocol : ::testing::Test {
  TempDir dir;
  std::string stateFile = dir.File("state.ini");

  // A committed save of Section naming its side file with Text; returns the side file's name.
  std::string SaveText(const std::string& Section, const std::string& Text) {
    TIniFile ini(stateFile);
    ini.Open();
    st::TStateSave save(stateFile, "Form");
    save.RememberPrevious(Section, st::ReadSaveFile(ini, Section, stateFile));
    save.SettleAbandoned(ini, true);
    save.WriteSideFile(
        ini, Section, "Rich", [&](const std::string& Path) { WriteAll(Path, Text); },
        st::TDeadline());
    save.Commit(ini, st::TDeadline());
    save.End();
    return save.Written().at(Section);
  }

  std::string SaveFileNamed(const std::string& Section) {
    TIniFile ini(stateFile);
    return ini.ReadString(Section, st::SaveFileKey, "");
  }
};

}  // namespace

// A new text goes to a new file, and the file the state file named before goes with the commit;
// a text that cannot be written leaves the previous file named and in place, whole.
TEST_F(SaveProtocol, ASideFileIsReplacedOnlyByOneWrittenWhole) {
  const std::string section = "Form\\Rich";
  const std::string first = SaveText(section, "first");
  const std::string second = SaveText(section, "second");
  EXPECT_NE(first, second);
  EXPECT_FALSE(std::filesystem::exists(st::SideFilePath(first)));
  EXPECT_EQ(ReadAll(st::SideFilePath(second)), "second");

  TIniFile ini(stateFile);
  ini.Open();
  st::TStateSave save(stateFile, "Form");
  save.RememberPrevious(section, st::ReadSaveFile(ini, section, stateFile));
  save.SettleAbandoned(ini, true);
  save.Clear(ini);
  EXPECT_THROW(save.WriteSideFile(
                   ini, section, "Rich",
                   [](const std::string& Path) {
                     WriteAll(Path, "half");
                     throw EFCreateError(Path, ENOSPC);
                   },
                   st::TDeadline()),
               EFCreateError);
  save.Commit(ini, st::TDeadline());
  save.End();
  EXPECT_EQ(SaveFileNamed(section), second);
  EXPECT_EQ(ReadAll(st::SideFilePath(second)), "second");
  // The claimed file stays recorded until the next save, which removes it.
  EXPECT_EQ(SaveText(section, "third").empty(), false);
  EXPECT_TRUE(SideFilesNotNamed(stateFile).empty());
}

// Attempts overtaken by another process's save start again; the last one is told it is the last
// (it reads under the folder's lock, so no commit there can replace the file meanwhile).
TEST_F(SaveProtocol, ARestoreStartsAgainUntilItsLastAttempt) {
  struct Case {
    int overtaken;
    int attempts;
    bool lastWasLast;
  };
  for (const Case c : {Case{0, 1, false}, Case{1, 2, false}, Case{5, 3, true}}) {
    std::vector<bool> last;
    const bool ok = st::RestoreFromOneSave(stateFile, st::TDeadline(), [&](st::TRestoreAttempt& a) {
      last.push_back(a.Last());
      if (static_cast<int>(last.size()) <= c.overtaken) a.SideFileGone();
      return true;
    });
    EXPECT_TRUE(ok);
    ASSERT_EQ(static_cast<int>(last.size()), c.attempts) << c.overtaken;
    EXPECT_EQ(last.back(), c.lastWasLast) << c.overtaken;
  }
  // The last attempt holds commits in the folder off: a commit that may not wait fails.
  st::RestoreFromOneSave(stateFile, st::TDeadline(), [&](st::TRestoreAttempt& a) {
    if (!a.Last()) a.SideFileGone();
    TIniFile other(stateFile);
    other.SetLockWait(0);
    other.WriteString("Other", "KEY", "1");
    EXPECT_THROW(other.UpdateFile(), Exception);
    other.Discard();
    return true;
  });
}
