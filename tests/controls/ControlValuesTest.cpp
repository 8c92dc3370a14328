// The values each kind of control keeps, as code reads and writes them.
#include <gtest/gtest.h>

#include <QTextEdit>

#include "Platform.h"
#include "TestSupport.h"

namespace {
// gtest builds a new fixture for each test, so a test starts with a form of its own and no
// controls. The controls are owned by that form and go when it does, which is why the tests don't
// delete them.
struct Fixture : ::testing::Test {
  TForm form{nullptr};
  template <class T>
  T* Add() {
    // The constructor argument sets the owner, which decides lifetime, and SetParent sets where
    // the control sits. The two are separate, so both are given.
    auto* c = new T(&form);
    c->SetParent(&form);
    return c;
  }
};
using ControlValues = Fixture;
}  // namespace

// Goes from whole texts to single-line edits on one memo, checking the lines against the text as
// it goes.
TEST_F(ControlValues, MemoLinesFollowTheEditorsLineRules) {
  auto* memo = Add<TMemo>();
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A final line break adds no line, so an empty memo and "\n" differ.
  const Case cases[] = {
      {"", {}}, {"a", {"a"}}, {"a\n", {"a"}}, {"\n", {""}}, {"a\n\nb", {"a", "", "b"}}};
  // The same memo takes the cases in turn, so a case also checks that lines of the one before it
  // are gone.
  for (const auto& c : cases) {
    memo->SetText(c.text);
    EXPECT_EQ(memo->Lines().ToVector(), c.lines) << c.text;
  }
  memo->Lines().Clear();
  EXPECT_EQ(memo->Lines().Count(), 0);
  // The leading blanks and the equals sign have to come back as written. After the two Adds,
  // Insert puts "mid" at 1 and pushes "two" to 2, where Put replaces it with "last".
  memo->Lines().Add("  size=10");
  memo->Lines().Add("two");
  memo->Lines().Insert(1, "mid");
  memo->Lines().Put(2, "last");
  EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"  size=10", "mid", "last"}));
  memo->Lines().Delete(2);
  memo->Lines().Delete(0);
  EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"mid"}));
  EXPECT_EQ(memo->Text(), "mid");
  memo->Lines().Add("x");
  // The memo's text has breaks between lines but none after the last, unlike the text of a
  // TStringList, which ends with one.
  EXPECT_EQ(memo->Text(), "mid\nx");
  EXPECT_THROW(memo->Lines().Get(5), EStringListError);
}

// Follows one choice through edits of the list: the index has to stay with the chosen item, not
// with the position.
TEST_F(ControlValues, ComboItemsLeaveTextAndChoiceAlone) {
  auto* combo = Add<TComboBox>();
  combo->SetText("ComboBox1");
  // Filling the list chooses nothing, so the index is -1 and the text set before stays.
  combo->Items().SetText("Carbon 14\nUranium 255\nNicotine");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "ComboBox1");
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "Uranium 255");
  // The new item goes in before the chosen one, so "Uranium 255" moves from 1 to 2 and the index
  // moves with it.
  combo->Items().Insert(0, "Plutonium");
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->SetText("typed");  // the text changes, the choice stays
  EXPECT_EQ(combo->Text(), "typed");
  EXPECT_EQ(combo->ItemIndex(), 2);
  // The items are now Plutonium, Carbon 14, Uranium 255 and Nicotine. Index 2 is the chosen one,
  // and deleting it leaves no choice rather than passing it to Nicotine.
  combo->Items().Delete(2);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_THROW(combo->SetItemIndex(9), EInvalidOperation);
}

// With single selection the item index and the selection are the same thing; with multi-select
// they part, and the index is just the focus.
TEST_F(ControlValues, ListBoxSelection) {
  auto* list = Add<TListBox>();
  list->Items().SetText("a\nb\nc\nd");
  EXPECT_EQ(list->SelCount(), -1) << "no count without multi-select";
  list->SetItemIndex(2);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_TRUE(list->Selected(2));
  // Index -1 is a valid value that clears the selection, not an error.
  list->SetItemIndex(-1);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_FALSE(list->Selected(2));

  // Nothing is selected at this point, so the count of 2 below comes from items 1 and 3 alone.
  list->SetMultiSelect(true);
  list->SetSelected(1, true);
  list->SetSelected(3, true);
  EXPECT_EQ(list->SelCount(), 2);
  list->SetItemIndex(0);  // moves the focus, keeps the selection
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_FALSE(list->Selected(0));
  // Four items have the indexes 0 to 3, so 4 is the first one out of range, and even reading it
  // throws.
  EXPECT_THROW(list->Selected(4), EInvalidOperation);
}

TEST_F(ControlValues, CheckListStatesAndCheckBoxStates) {
  auto* list = Add<TCheckListBox>();
  // Gray is allowed before a gray state is set, here and for the check box below.
  list->SetAllowGrayed(true);
  list->Items().SetText("Tents\nFood\nGear");
  EXPECT_EQ(list->State(0), cbUnchecked);
  list->SetState(1, cbChecked);
  list->SetState(2, cbGrayed);
  EXPECT_EQ(list->State(1), cbChecked);
  EXPECT_EQ(list->State(2), cbGrayed);
  // Checks are no selection: with one item checked and one grayed, the count is still the -1 of a
  // list without multi-select.
  EXPECT_EQ(list->SelCount(), -1);

  auto* check = Add<TCheckBox>();
  check->SetAllowGrayed(true);
  // Neighbouring states in this list differ, so a call that did nothing would show at the next
  // comparison.
  for (TCheckBoxState s : {cbGrayed, cbChecked, cbUnchecked}) {
    check->SetState(s);
    EXPECT_EQ(check->State(), s);
  }
}

// Arguments are column, then row. In a grid of 6 columns and 8 rows the last cell is (5, 7), and
// (0, 0) is the fixed corner.
TEST_F(ControlValues, GridCellsCountFromZeroFixedCellsIncluded) {
  auto* grid = Add<TStringGrid>();
  grid->SetColCount(6);
  grid->SetRowCount(8);
  EXPECT_EQ(grid->Cells(0, 0), "");
  grid->SetCells(0, 0, "corner");
  grid->SetCells(5, 7, "last");
  EXPECT_EQ(grid->Cells(0, 0), "corner");
  EXPECT_EQ(grid->Cells(5, 7), "last");
  // Shrinking to two columns keeps the text of the cells that remain. Column 2 existed until then,
  // and reading it now throws instead of giving an empty text.
  grid->SetColCount(2);
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->Cells(0, 0), "corner");
  EXPECT_THROW(grid->Cells(2, 0), EInvalidOperation);
}

TEST_F(ControlValues, TextsReadBackFromWidgetsKeepEveryCharacter) {
  // ASCII texts take a shorter way out of the widgets than the others; both must give the same
  // UTF-8, whatever comes first and however far the text goes.
  auto* edit = Add<TEdit>();
  // No counts are set here, so the test relies on a new grid having a cell (1, 1).
  auto* grid = Add<TStringGrid>();
  // The plain text ends in 0x7F, the last character of one byte, and the last case begins with
  // U+0080, the first of two bytes, so both sides of the ASCII limit are covered.
  const std::string texts[] = {"",
                               "plain ASCII ~\x7F",
                               "\xC3\xA9t\xC3\xA9",   // two-byte sequences first
                               "caf\xC3\xA9",         // ASCII, then one at the end
                               "\xE2\x82\xAC 5",      // three bytes
                               "x\xF0\x9F\x98\x80y",  // a surrogate pair in Qt's text
                               "\xC2\x80 the lowest two-byte one"};
  for (const std::string& text : texts) {
    edit->SetText(text);
    EXPECT_EQ(edit->Text(), text);
    grid->SetCells(1, 1, text);
    EXPECT_EQ(grid->Cells(1, 1), text);
  }
}

// Both controls clamp a position out of range instead of refusing it; the up-down also has to
// agree with the edit it is tied to.
TEST_F(ControlValues, TrackBarAndUpDownPositions) {
  auto* track = Add<TTrackBar>();
  EXPECT_EQ(track->Min(), 0);
  EXPECT_EQ(track->Max(), 10);
  int changes = 0;
  track->OnChange = [&](TObject*) { ++changes; };
  // The default range is 0 to 10, so 12 becomes 10, and the clamped move counts as one change.
  track->SetPosition(12);
  EXPECT_EQ(track->Position(), 10);
  EXPECT_EQ(changes, 1);

  auto* pages = Add<TEdit>();
  auto* updown = Add<TUpDown>();
  updown->SetAssociate(pages);
  updown->SetPosition(5);
  EXPECT_EQ(pages->Text(), "5");
  pages->SetText("7");  // the associated text is the position while it holds a number in range
  EXPECT_EQ(updown->Position(), 7);
  // This text holds no number, so the last good position, 7, stands.
  pages->SetText("lots");
  EXPECT_EQ(updown->Position(), 7);
  // Clamped to 100, the upper limit of a new up-down.
  updown->SetPosition(500);
  EXPECT_EQ(updown->Position(), 100);
  // Freeing the edit has to clear the up-down's pointer to it, or the next read would use a dead
  // control. The position no longer has a text to come from and stays at 100.
  TComponent::Free(pages);
  EXPECT_EQ(updown->Associate(), nullptr);
  EXPECT_EQ(updown->Position(), 100);
}

TEST_F(ControlValues, DriveComboOffersTheRootAsDriveC) {
  auto* drives = Add<TDriveComboBox>();
  EXPECT_EQ(drives->Drive(), 'c');
  EXPECT_EQ(drives->ItemIndex(), 0);
  // Letters are taken in either case and read back in lower case.
  drives->SetDrive('C');
  EXPECT_EQ(drives->Drive(), 'c');
  drives->SetDrive('q');  // no such drive: unchanged
  EXPECT_EQ(drives->Drive(), 'c');
}

TEST_F(ControlValues, TabSheetIsVisibleExactlyWhenActive) {
  auto* pages = Add<TPageControl>();
  // The form owns the sheets, while SetPageControl makes them pages, in the order of the calls.
  auto* one = new TTabSheet(&form);
  one->SetPageControl(pages);
  one->SetCaption("TabSheet1");
  auto* two = new TTabSheet(&form);
  two->SetPageControl(pages);
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->Pages(0), one);
  EXPECT_EQ(one->Caption(), "TabSheet1");
  pages->SetActivePage(two);
  EXPECT_TRUE(two->Visible());
  EXPECT_FALSE(one->Visible());
  // Making a sheet visible activates it, which takes the place of the page active before.
  one->SetVisible(true);
  EXPECT_EQ(pages->ActivePage(), one);
  one->SetVisible(false);  // a page control always shows a page
  EXPECT_EQ(pages->ActivePage(), one);
  // Both sheets count as children of the page control, the one not shown included.
  EXPECT_EQ(pages->ControlCount(), 2);
}

TEST_F(ControlValues, SpeedButtonsStayDownOnlyInAGroup) {
  auto* a = Add<TSpeedButton>();
  auto* b = Add<TSpeedButton>();
  // Without a group index set, the button can't be held down, so the call has no lasting effect.
  a->SetDown(true);
  EXPECT_FALSE(a->Down());
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  a->SetDown(true);
  // Both buttons are in group 1, so pressing this one releases the other.
  b->SetDown(true);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
}

TEST_F(ControlValues, RichEditLinesSaveAndLoadThroughFiles) {
  TempDir dir;
  auto* rich = Add<TRichEdit>();
  rich->Lines().Add("RichEdit1");
  rich->Lines().Add("second line");
  const std::string file = dir.File("Tenax104.rtf");
  rich->Lines().SaveToFile(file);
  rich->Lines().Clear();
  EXPECT_EQ(rich->Lines().Count(), 0);
  rich->Lines().LoadFromFile(file);
  EXPECT_EQ(rich->Lines().ToVector(), (std::vector<std::string>{"RichEdit1", "second line"}));
  // The failed load has to leave the two lines alone, as the save below writes them out again.
  EXPECT_THROW(rich->Lines().LoadFromFile(dir.File("missing.rtf")), EFOpenError);

  // With PlainText on, the file can be compared byte for byte. A break follows the last line too.
  rich->SetPlainText(true);
  rich->Lines().SaveToFile(file);
  EXPECT_EQ(ReadAll(file), "RichEdit1\nsecond line\n");
}

// A run of text with no place to break a line is laid out by Qt in time quadratic in its length
// unless the document breaks lines anywhere: a rich edit holding one switches, and switches back
// once it holds none.
TEST(RichEditWrap, ALongRunWithoutABlankBreaksLinesAnywhere) {
  TForm form(nullptr);
  auto* rich = new TRichEdit(&form);
  rich->SetParent(&form);
  // The wrap mode isn't reachable through the control, so the test looks at the Qt widget behind
  // it. The cast gives null if that is no QTextEdit.
  auto* edit = qobject_cast<QTextEdit*>(rich->Handle());
  ASSERT_NE(edit, nullptr);
  const auto normal = QTextOption::WrapAtWordBoundaryOrAnywhere;
  struct Case {
    const char* Name;
    std::string Text;
    QTextOption::WrapMode Mode;
  };
  // Eleven characters at a time until 20000 is reached, which makes 20009: far over the limit for
  // a run, but with blanks throughout.
  std::string words;
  while (words.size() < 20000) words += "kept state ";
  // The limit lies between 4096 and 4097 characters. The expected modes alternate, so from the
  // second case on the edit has to switch, in one direction or the other. The run among words
  // shows that the longest run counts, not the start of the text.
  const Case cases[] = {
      {"a run of 4096", std::string(4096, 'x'), normal},
      {"a run of 4097", std::string(4097, 'x'), QTextOption::WrapAnywhere},
      {"words", words, normal},
      {"a run among words", words + std::string(5000, '7') + words, QTextOption::WrapAnywhere},
      {"cleared", "", normal},
  };
  for (const Case& c : cases) {
    rich->Lines().SetText(c.Text);
    EXPECT_EQ(edit->wordWrapMode(), c.Mode) << c.Name;
  }
}
