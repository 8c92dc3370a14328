/*
 * Checks the string list: edits by index, splitting a text into lines, change notification, and
 * files. Bad indexes and files that can't be opened end in exceptions, and the list keeps its
 * lines when a load fails.
 */
#include <gtest/gtest.h>

#include "Platform.h"
#include "TestSupport.h"

TEST(Strings, EditingOperations) {
  TStringList l;
  // Add returns the index of the new line.
  EXPECT_EQ(l.Add("b"), 0);
  l.Insert(0, "a");
  l.Add("c");
  l.Put(2, "C");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"a", "b", "C"}));
  EXPECT_EQ(l.IndexOf("c"), 2);  // case-insensitive, as string lists compare
  EXPECT_EQ(l.IndexOf("x"), -1);
  l.Delete(0);
  EXPECT_EQ(l.Text(), "b\nC\n");
  EXPECT_THROW(l.Get(2), EStringListError);
  // Two lines are left, so 5 lies beyond even the end, where an insert would append.
  EXPECT_THROW(l.Insert(5, "x"), EStringListError);
  EXPECT_THROW(l.Delete(-1), EStringListError);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST(Strings, SetTextSplitsEveryLineEndStyle) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A carriage return followed by a line feed is one break, so "a\r\nb" has no empty line in it. A
  // break at the end closes the last line and adds none.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"\n", {""}},
      {"a\n\nb\n", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetText(c.text);
    EXPECT_EQ(l.ToVector(), c.lines) << c.text;
  }
}

TEST(Strings, AssignEqualsAndChangeNotification) {
  TStringList a({"x", "y"});
  TStringList b;
  int changes = 0;
  // Set after construction and before the assignment, so the count starts with Assign.
  b.OnChange = [&] { ++changes; };
  b.Assign(a);
  EXPECT_TRUE(b.Equals(a));
  EXPECT_EQ(changes, 1);  // one notification for the whole assignment
  b.Add("z");
  EXPECT_FALSE(b.Equals(a));
  EXPECT_EQ(changes, 2);
}

TEST(Strings, FilesRoundTripAndFailuresNameTheFile) {
  TempDir dir;
  TStringList l({"one", "two"});
  l.SaveToFile(dir.File("l.txt"));
  TStringList r;
  r.LoadFromFile(dir.File("l.txt"));
  EXPECT_TRUE(r.Equals(l));

  const std::string missing = dir.File("missing.txt");
  // Caught by hand rather than with EXPECT_THROW, as the message has to be compared too.
  try {
    r.LoadFromFile(missing);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + missing);
  }
  EXPECT_TRUE(r.Equals(l)) << "a failed load keeps the lines";
  // The folder is missing as well, and saving doesn't create it.
  EXPECT_THROW(l.SaveToFile(dir.File("no/such/dir/l.txt")), EFCreateError);
  EXPECT_THROW(r.LoadFromFile(dir.Path().string()), EFOpenError) << "a folder is no file";
}
