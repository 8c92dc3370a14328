// Saves that fail for reasons a user's machine really has, each in a child process: a file size
// limit (the state file cannot be written whole) and a master file the user may not write. The
// previous state stays whole, the rich text included, and nothing is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "StateForm.h"
#include "TestSupport.h"

namespace {

constexpr const char* kVar = "TENAX_FAILED_SAVE";

// "<mode> <folder>" from the parent.
bool ChildArguments(std::string& mode, std::string& folder) {
  const char* value = getenv(kVar);
  if (!value) return false;
  const std::string v = value;
  mode = v.substr(0, v.find(' '));
  folder = v.substr(v.find(' ') + 1);
  return true;
}

std::string Leftovers(const std::filesystem::path& folder) {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename() != "TenaxAll.INI" && e.path().filename() != "Master.INI" &&
        e.path().extension() != ".rtf")
      names += e.path().filename().string() + " ";
  return names;
}

int SideFiles(const std::filesystem::path& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += e.path().extension() == ".rtf";
  return n;
}

}  // namespace

// The child: generation 2 holds far more than generation 1, so that the state file meets the
// limit while the rich text (small) is written in full before it.
TEST(FailedSaveChild, SaveUnderAFileSizeLimit) {
  std::string mode, folder;
  if (!ChildArguments(mode, folder) || mode.rfind("limit", 0) != 0) GTEST_SKIP();
  SetWindowsDirectory(folder);
  StateForm f;
  ASSERT_TRUE(f.Panel().LoadConfig()) << f.Panel().ErrorDetail();
  f.SetGeneration(2);
  for (int i = 0; i < 4000; ++i) f.Memo->Lines().Add("gen 2 a line that makes the state file long");
  if (mode == "limit-ignored") signal(SIGXFSZ, SIG_IGN);
  const rlim_t limit =
      std::filesystem::file_size(std::filesystem::path(folder) / "TenaxAll.INI") + 4096;
  rlimit r{limit, limit};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0);
  EXPECT_FALSE(f.Panel().SaveConfig());
  EXPECT_NE(f.Panel().ErrorDetail().find("Unable to write to TenaxAll.INI"), std::string::npos)
      << f.Panel().ErrorDetail();
}

TEST(FailedSave, FileSizeLimitLeavesThePreviousSaveWhole) {
  for (const char* mode : {"limit-ignored", "limit-killed"}) {
    TempDir dir;
    SetWindowsDirectory(dir.Path().string());
    {
      StateForm f;
      f.SetGeneration(1);
      ASSERT_TRUE(f.Panel().SaveConfig()) << f.Panel().ErrorDetail();
    }
    const int code = RunChildTest("FailedSaveChild.SaveUnderAFileSizeLimit", kVar,
                                  std::string(mode) + " " + dir.Path().string());
    // Ignored, the limit is a failed write the child reports; otherwise SIGXFSZ ends it.
    if (std::string(mode) == "limit-ignored")
      EXPECT_EQ(code, 0) << mode;
    else
      EXPECT_EQ(code, -1) << mode;
    StateForm f;
    EXPECT_TRUE(f.Panel().LoadConfig()) << mode << ": " << f.Panel().ErrorDetail();
    EXPECT_EQ(f.Generation(), 1) << mode;
    EXPECT_EQ(f.RichGeneration(), 1) << mode << ": the rich text of another save";
    // The next save removes what the failed one left behind.
    f.SetGeneration(3);
    ASSERT_TRUE(f.Panel().SaveConfig()) << f.Panel().ErrorDetail();
    ASSERT_TRUE(f.Panel().SaveConfig()) << f.Panel().ErrorDetail();
    EXPECT_EQ(Leftovers(dir.Path()), "") << mode;
    EXPECT_EQ(SideFiles(dir.Path()), 1) << mode;
    SetWindowsDirectory("");
  }
}

// The child: generation 2's rich text is far larger than the state file, so that only its side
// file meets the limit (a disk with room for the state file but not the rich text).
TEST(FailedSaveChild, RichTextUnderAFileSizeLimit) {
  std::string mode, folder;
  if (!ChildArguments(mode, folder) || mode != "rich-limit") GTEST_SKIP();
  SetWindowsDirectory(folder);
  StateForm f;
  ASSERT_TRUE(f.Panel().LoadConfig()) << f.Panel().ErrorDetail();
  f.SetGeneration(2);
  f.Rich->Lines().SetText("gen 2\n" + std::string(256 * 1024, 'x') + "\n");
  signal(SIGXFSZ, SIG_IGN);
  const rlim_t limit =
      std::filesystem::file_size(std::filesystem::path(folder) / "TenaxAll.INI") + 16384;
  rlimit r{limit, limit};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0);
  EXPECT_FALSE(f.Panel().SaveConfig());
  // The failure names the side file and why.
  EXPECT_NE(f.Panel().ErrorDetail().find(".rtf (File too large)"), std::string::npos)
      << f.Panel().ErrorDetail();
}

// A rich text that cannot be written costs that control its new text only: the state file is
// committed with the rest of the form, and the control keeps its previous side file, whole.
TEST(FailedSave, RichTextThatCannotBeWrittenKeepsItsPreviousSideFile) {
  TempDir dir;
  SetWindowsDirectory(dir.Path().string());
  {
    StateForm f;
    f.SetGeneration(1);
    ASSERT_TRUE(f.Panel().SaveConfig()) << f.Panel().ErrorDetail();
  }
  EXPECT_EQ(RunChildTest("FailedSaveChild.RichTextUnderAFileSizeLimit", kVar,
                         "rich-limit " + dir.Path().string()),
            0);
  StateForm f;
  EXPECT_TRUE(f.Panel().LoadConfig()) << f.Panel().ErrorDetail();
  EXPECT_EQ(f.Generation(), 2);
  EXPECT_EQ(f.RichGeneration(), 1) << "the rich text was lost: " << f.Rich->Lines().Text();
  // The next save goes on from there and leaves one side file.
  f.SetGeneration(3);
  ASSERT_TRUE(f.Panel().SaveConfig()) << f.Panel().ErrorDetail();
  ASSERT_TRUE(f.Panel().SaveConfig()) << f.Panel().ErrorDetail();
  EXPECT_EQ(Leftovers(dir.Path()), "");
  EXPECT_EQ(SideFiles(dir.Path()), 1);
  SetWindowsDirectory("");
}

// The child, as a user who may not write the master file (an administrator fixed the list).
TEST(FailedSaveChild, HideWithAReadOnlyMasterFile) {
  std::string mode, folder;
  if (!ChildArguments(mode, folder) || mode != "master") GTEST_SKIP();
  ASSERT_EQ(setgid(65534), 0);
  ASSERT_EQ(setuid(65534), 0);
  SetWindowsDirectory(folder);
  StateForm f;
  f.Panel().SetMasterFileName("Master.INI");
  f.SetGeneration(2);
  // The master's failure still reaches the hook's caller, after the state was saved.
  EXPECT_THROW(f.Panel().OwnerFormHide(nullptr), EIniFileException);
}

// The folders above a test's own lie in the test sandbox, which only its owner may enter: a
// child running as another user needs to pass through them.
namespace {
void LetOthersThrough(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  for (fs::path p = dir.parent_path(); p != p.root_path(); p = p.parent_path()) {
    std::error_code ec;
    if ((fs::status(p, ec).permissions() & fs::perms::others_exec) == fs::perms::none)
      fs::permissions(p, fs::perms::others_exec, fs::perm_options::add, ec);
  }
}
}  // namespace

TEST(FailedSave, ReadOnlyMasterFileDoesNotCostTheFormsState) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  TempDir dir;
  SetWindowsDirectory(dir.Path().string());
  {
    StateForm f;
    f.Panel().SetMasterFileName("Master.INI");
    f.SetGeneration(1);
    f.Panel().SaveMaster();
    ASSERT_TRUE(f.Panel().SaveConfig()) << f.Panel().ErrorDetail();
  }
  LetOthersThrough(dir.Path());
  chmod(dir.Path().c_str(), 0777);
  chmod((dir.Path() / "TenaxAll.INI").c_str(), 0666);
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().extension() == ".rtf") chmod(e.path().c_str(), 0666);
  chmod((dir.Path() / "Master.INI").c_str(), 0444);
  const std::string master = ReadAll(dir.Path() / "Master.INI");
  EXPECT_EQ(RunChildTest("FailedSaveChild.HideWithAReadOnlyMasterFile", kVar,
                         "master " + dir.Path().string()),
            0);
  StateForm f;
  EXPECT_TRUE(f.Panel().LoadConfig()) << f.Panel().ErrorDetail();
  EXPECT_EQ(f.Generation(), 2);
  EXPECT_EQ(f.RichGeneration(), 2);
  EXPECT_EQ(ReadAll(dir.Path() / "Master.INI"), master);
  SetWindowsDirectory("");
}
