// The test main's sandbox: a test program that leaves a file in its current, temporary or config
// folder fails, however its tests went.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace {
constexpr const char* kVar = "TENAX_SANDBOX_LEAVE";
}

// Leaves a file where the variable says: "cwd", "tmp", "config" or "none".
TEST(SandboxChild, LeaveAFile) {
  const char* where = getenv(kVar);
  if (!where) GTEST_SKIP();
  const std::string w = where;
  namespace fs = std::filesystem;
  if (w == "cwd") WriteAll("Tenax", "{\\rtf1 stray}");
  if (w == "tmp") fs::create_directory(fs::temp_directory_path() / "tenax-test-left");
  if (w == "config") {
    fs::create_directories(fs::path(getenv("XDG_CONFIG_HOME")) / "tenax");
    WriteAll(fs::path(getenv("XDG_CONFIG_HOME")) / "tenax" / "TenaxAll.INI", "[Form1]\n");
  }
  if (w == "tempdir") {
    TempDir dir;  // removed with the object: nothing left
    WriteAll(dir.File("x"), "x");
  }
}

TEST(Sandbox, AProgramThatLeavesAFileFails) {
  for (const char* where : {"cwd", "tmp", "config"})
    EXPECT_EQ(RunChildTest("SandboxChild.LeaveAFile", kVar, where), 1) << where;
  EXPECT_EQ(RunChildTest("SandboxChild.LeaveAFile", kVar, "tempdir"), 0);
  // A test's current folder is no folder of the source or build tree.
  EXPECT_EQ(std::filesystem::current_path().filename(), "cwd");
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}
