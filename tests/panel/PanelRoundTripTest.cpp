// Saving and restoring the panel's controls: every kind of control, nested containers, unnamed
// controls, the exclusion list and the flags that act on restoring only.
#include <algorithm>
#include <functional>

#include "PanelFixture.h"

namespace {

// The state of one control as text, and a way to change it.
struct Probe {
  // Both closures hold a raw pointer to the control and read or change it live, so a Probe is
  // usable only while its control exists.
  std::function<std::string()> State;
  std::function<void()> Disturb;
};

// Name has to equal the name Make gives the control, because KindKeys builds the section to read
// from it.
struct KindCase {
  const char* Name;  // the control's name, also the test's
  std::function<Probe(PanelFixture&)> Make;
  // The list is compared as a whole, so the order of the keys counts as well as their text.
  std::vector<std::string> Keys;  // the keys after the common ones; "$DIR/" is GetWindowsDir
};

// Items(3) gives "a", "b", "c". The texts stay letters up to n = 26.
std::vector<std::string> Items(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(std::string(1, static_cast<char>('a' + i)));
  return v;
}

// A template because it needs nothing from the control but Items(), which lets list boxes, combo
// boxes and radio groups share it.
template <class L>
void SetItems(L* list, int n) {
  list->Items().Assign(TStringList(Items(n)));
}

// Gives the zero-based indexes of the selected items, each followed by a comma: items 1 and 3 give
// "1,3,", no selection gives an empty string.
std::string Selection(const TCustomListBox* l) {
  std::string s;
  for (int i = 0; i < l->Items().Count(); ++i)
    if (l->Selected(i)) s += std::to_string(i) + ",";
  return s;
}

const KindCase kKinds[] = {
    {"Edit1",
     [](PanelFixture& f) {
       auto* e = f.Add<TEdit>(f.panel, "Edit1");
       e->SetText("hello");
       return Probe{[e] { return e->Text(); }, [e] { e->SetText("changed"); }};
     },
     {}},
    {"Memo1",
     [](PanelFixture& f) {
       auto* m = f.Add<TMemo>(f.panel, "Memo1");
       // The lines cover three cases for the NAMELINE keys: text with an equals sign gives the
       // part before it ("size"), while text without one and an empty line both give an empty
       // value. The empty line also has to count towards COUNT=4.
       m->Lines().SetText("size=10\nsecond\n\nlast");
       return Probe{[m] { return m->Lines().Text(); }, [m] { m->Lines().SetText("other"); }};
     },
     {"COUNT=4", "LINE1=size=10", "NAMELINE1=size", "LINE2=second",
      "NAMELINE2=", "LINE3=", "NAMELINE3=", "LINE4=last", "NAMELINE4="}},
    {"RichEdit1",
     [](PanelFixture& f) {
       auto* r = f.Add<TRichEdit>(f.panel, "RichEdit1");
       r->Lines().SetText("rich text\nsecond line");
       return Probe{[r] { return r->Lines().Text(); }, [r] { r->Lines().SetText("gone"); }};
     },
     {"SAVEFILE=$DIR/Tenax$N.rtf"}},
    {"CheckBox1",
     [](PanelFixture& f) {
       auto* c = f.Add<TCheckBox>(f.panel, "CheckBox1");
       c->SetAllowGrayed(true);
       // The third state is used because a plain checked flag could not carry it. The key holds
       // the state's name, not its number.
       c->SetState(cbGrayed);
       return Probe{[c] { return std::to_string(static_cast<int>(c->State())); },
                    [c] { c->SetState(cbChecked); }};
     },
     {"STATE=CbGrayed"}},
    {"RadioButton1",
     [](PanelFixture& f) {
       auto* r = f.Add<TRadioButton>(f.panel, "RadioButton1");
       r->SetChecked(true);
       return Probe{[r] { return std::to_string(r->Checked()); }, [r] { r->SetChecked(false); }};
     },
     {"CHECKED=1"}},
    {"RadioGroup1",
     [](PanelFixture& f) {
       auto* g = f.Add<TRadioGroup>(f.panel, "RadioGroup1");
       SetItems(g, 3);
       // The items have to be there first, since the index refers to one of them; 2 is the last of
       // three.
       g->SetItemIndex(2);
       return Probe{[g] { return std::to_string(g->ItemIndex()); }, [g] { g->SetItemIndex(0); }};
     },
     {"ITEMINDEX=2"}},
    {"ComboBox1",
     [](PanelFixture& f) {
       auto* c = f.Add<TComboBox>(f.panel, "ComboBox1");
       SetItems(c, 3);
       c->SetItemIndex(1);
       // Index and text are joined because Disturb changes both, so a restore that brings back
       // just one of them fails the comparison.
       return Probe{[c] { return std::to_string(c->ItemIndex()) + "/" + c->Text(); },
                    [c] {
                      c->SetItemIndex(-1);
                      c->SetText("typed");
                    }};
     },
     {"ITEMINDEX=1"}},
    {"DriveComboBox1",
     [](PanelFixture& f) {
       auto* d = f.Add<TDriveComboBox>(f.panel, "DriveComboBox1");
       // Nothing is selected beforehand: the expected keys rely on the control starting at index 0
       // with drive c.
       return Probe{[d] { return std::to_string(d->ItemIndex()) + std::string(1, d->Drive()); },
                    [d] { d->SetItemIndex(-1); }};
     },
     {"ITEMINDEX=0", "DRIVE=c"}},
    {"ListBox1",
     [](PanelFixture& f) {
       auto* l = f.Add<TListBox>(f.panel, "ListBox1");
       SetItems(l, 5);
       // With single selection the chosen row travels in ITEMINDEX, and SELCOUNT is -1 instead of
       // a count.
       l->SetItemIndex(3);
       return Probe{[l] { return std::to_string(l->ItemIndex()); }, [l] { l->SetItemIndex(0); }};
     },
     {"SELCOUNT=-1", "ITEMINDEX=3"}},
    {"MultiList1",
     [](PanelFixture& f) {
       auto* l = f.Add<TListBox>(f.panel, "MultiList1");
       l->SetMultiSelect(true);
       SetItems(l, 5);
       // Item 4 gets the item index but is not among the selected ones, which shows that the two
       // are stored apart. The SELECTED keys are numbered from 1 while their values are zero-based
       // rows: SELECTED2=3 is the second selected item, in row 3.
       l->SetItemIndex(4);
       l->SetSelected(1, true);
       l->SetSelected(3, true);
       return Probe{[l] { return Selection(l); },
                    [l] {
                      // Turns "1,3," into "0,3,", so the restore has to deselect row 0 as well as
                      // select row 1 again.
                      l->SetSelected(0, true);
                      l->SetSelected(1, false);
                    }};
     },
     {"SELCOUNT=2", "ITEMINDEX=4", "SELECTED1=1", "SELECTED2=3"}},
    {"CheckListBox1",
     [](PanelFixture& f) {
       auto* l = f.Add<TCheckListBox>(f.panel, "CheckListBox1");
       SetItems(l, 3);
       // Each item ends in a different state, item 0 staying unchecked. The STATE keys count from
       // 0, unlike the SELECTED keys of a list with multiple selection.
       l->SetState(1, cbChecked);
       l->SetState(2, cbGrayed);
       return Probe{[l] {
                      std::string s;
                      for (int i = 0; i < 3; ++i)
                        s += std::to_string(static_cast<int>(l->State(i)));
                      return s;
                    },
                    [l] {
                      for (int i = 0; i < 3; ++i) l->SetState(i, cbUnchecked);
                    }};
     },
     {"SELCOUNT=-1", "STATE0=CbUnchecked", "STATE1=CbChecked", "STATE2=CbGrayed"}},
    {"StringGrid1",
     [](PanelFixture& f) {
       auto* g = f.Add<TStringGrid>(f.panel, "StringGrid1");
       g->SetColCount(2);
       g->SetRowCount(3);
       // Each cell holds its own zero-based "column;row", so swapped coordinates would show. The
       // keys count from 1, column first: column 1, row 2 is stored as CELL2,3=1;2.
       for (int c = 0; c < 2; ++c)
         for (int r = 0; r < 3; ++r) g->SetCells(c, r, std::to_string(c) + ";" + std::to_string(r));
       return Probe{[g] {
                      // The size is part of the state, so a restore that refills the cells but
                      // leaves the grid at four columns is caught.
                      std::string s =
                          std::to_string(g->ColCount()) + "x" + std::to_string(g->RowCount()) + ":";
                      for (int c = 0; c < g->ColCount(); ++c)
                        for (int r = 0; r < g->RowCount(); ++r) s += g->Cells(c, r) + ",";
                      return s;
                    },
                    [g] {
                      g->SetCells(1, 2, "x");
                      g->SetColCount(4);
                    }};
     },
     {"COLCOUNT=2", "ROWCOUNT=3", "CELL1,1=0;0", "CELL1,2=0;1", "CELL1,3=0;2", "CELL2,1=1;0",
      "CELL2,2=1;1", "CELL2,3=1;2"}},
    {"TrackBar1",
     [](PanelFixture& f) {
       auto* t = f.Add<TTrackBar>(f.panel, "TrackBar1");
       t->SetMax(10);
       t->SetPosition(8);
       return Probe{[t] { return std::to_string(t->Position()); }, [t] { t->SetPosition(1); }};
     },
     {"POSITION=8"}},
    {"UpDown1",
     [](PanelFixture& f) {
       auto* u = f.Add<TUpDown>(f.panel, "UpDown1");
       // The range comes before the position so that -42 lies inside it when it is assigned.
       u->SetMin(-50);
       u->SetMax(50);
       u->SetPosition(-42);
       return Probe{[u] { return std::to_string(u->Position()); }, [u] { u->SetPosition(1); }};
     },
     {"POSITION=-42"}},
    {"SpeedButton1",
     [](PanelFixture& f) {
       auto* b = f.Add<TSpeedButton>(f.panel, "SpeedButton1");
       // As in the VCL, a speed button stays down only with a group index other than 0, and the
       // only down button of a group can be released only with AllowAllUp. Without these two
       // calls, either SetDown(true) here or the SetDown(false) in Disturb would have no effect.
       b->SetGroupIndex(1);
       b->SetAllowAllUp(true);
       b->SetDown(true);
       return Probe{[b] { return std::to_string(b->Down()); }, [b] { b->SetDown(false); }};
     },
     {"DOWN=1"}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.Name;
}

class KindRoundTrip : public PanelFixture, public ::testing::WithParamInterface<KindCase> {
 protected:
  // $N: the number of the side file; each save writes a name not in use, so they alternate.
  std::vector<std::string> Expected(bool nameLines, int sideFile = 104) const {
    std::vector<std::string> keys;
    // Each key is copied because the placeholders are replaced in place, while the parameter is
    // shared and const.
    for (std::string k : GetParam().Keys) {
      // The whole-form writer stores no NAMELINE keys. rfind with position 0 tests the prefix
      // only, so the LINE keys stay.
      if (!nameLines && k.rfind("NAMELINE", 0) == 0) continue;
      // The five characters replaced include the slash, so GetWindowsDir has to bring its own
      // trailing separator.
      if (size_t at = k.find("$DIR/"); at != std::string::npos) k.replace(at, 5, GetWindowsDir());
      if (size_t at = k.find("$N"); at != std::string::npos)
        k.replace(at, 2, std::to_string(sideFile));
      keys.push_back(k);
    }
    return keys;
  }
  // The section's lines after SAVED and the five common keys.
  std::vector<std::string> KindKeys() const {
    auto lines = Section(std::string("Form1\\") + GetParam().Name);
    // An ASSERT cannot be used in a function that returns a value. The early return below
    // therefore keeps begin() + 6 from running past the end of a short section.
    EXPECT_GE(lines.size(), 6u);
    if (lines.size() < 6) return lines;
    EXPECT_EQ(lines[0], "SAVED=1");
    return {lines.begin() + 6, lines.end()};
  }
};

}  // namespace

// Each kind written by either writer comes back through either reader.
TEST_P(KindRoundTrip, SavedKeysAndRestoredStateInBothModes) {
  const Probe p = GetParam().Make(*this);
  // The reference for every comparison below, taken before the first save.
  const std::string kept = p.State();

  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(KindKeys(), Expected(true));
  p.Disturb();
  // Guards the test itself: if Disturb changed nothing, the restore checks would pass without a
  // restore.
  ASSERT_NE(p.State(), kept);
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(p.State(), kept) << "panel mode";
  p.Disturb();
  EXPECT_TRUE(panel->LoadFormConfig("TenaxAll.INI", form, false)) << panel->ErrorDetail();
  EXPECT_EQ(p.State(), kept) << "panel-mode file, whole-form reader";

  // The control is back in its kept state by now, so this writer stores the same state over the
  // same sections.
  ASSERT_TRUE(panel->SaveFormConfig("TenaxAll.INI", form, false)) << panel->ErrorDetail();
  // No NAMELINE keys from this writer, and the second save names the next side file.
  EXPECT_EQ(KindKeys(), Expected(false, 105));
  p.Disturb();
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(p.State(), kept) << "whole-form file, panel-mode reader";
}

// GoogleTest accepts only unique names of letters, digits and underscores here, which limits what
// KindCase::Name may hold.
INSTANTIATE_TEST_SUITE_P(Kinds, KindRoundTrip, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.Name); });

using PanelWalk = PanelFixture;

TEST_F(PanelWalk, NestedControlsGetSectionsDirectlyBelowTheRoot) {
  auto* pages = Add<TPageControl>(panel, "PageControl1");
  // Added without a parent, since SetPageControl on the next line places it on the page control.
  auto* sheet = Add<TTabSheet>(nullptr, "TabSheet1");
  sheet->SetPageControl(pages);
  sheet->SetCaption("Page one");
  auto* group = Add<TGroupBox>(sheet, "GroupBox1");
  group->SetCaption("Group");
  auto* check = Add<TCheckBox>(group, "CheckBox1");
  check->SetChecked(true);
  auto* inner = Add<TPanel>(panel, "Panel2");
  auto* edit = Add<TEdit>(inner, "Edit1");
  edit->SetText("deep");

  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  // Six lines are SAVED and the five common keys: containers add no keys of their own kind.
  for (const char* container : {"PageControl1", "TabSheet1", "GroupBox1", "Panel2"})
    EXPECT_EQ(Section(std::string("Form1\\") + container).size(), 6u) << container;
  // The check box sits three containers deep, yet its section names none of them.
  EXPECT_EQ(Key("Form1\\CheckBox1", "STATE"), "CbChecked");
  EXPECT_EQ(Key("Form1\\TabSheet1", "TEXT"), "Page one");
  // The form's own section only marks the save; the controls' values are all in sections of their
  // own.
  EXPECT_EQ(Section("Form1"), std::vector<std::string>{"SAVED=1"});

  check->SetChecked(false);
  edit->SetText("");
  sheet->SetCaption("x");
  group->SetCaption("y");
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(edit->Text(), "deep");
  // Captions come back from TEXT whatever SaveCaptions says.
  EXPECT_EQ(sheet->Caption(), "Page one");
  EXPECT_EQ(group->Caption(), "Group");
}

TEST_F(PanelWalk, ControlsWithoutANameShareTheSectionEndingInABackslash) {
  auto* group = Add<TRadioGroup>(panel, "RadioGroup1");
  group->Items().Assign(TStringList({"one", "two", "three", "four", "five"}));
  group->SetItemIndex(1);
  // Added after the group, so it is visited after the group's buttons and its values are the ones
  // left in the shared section.
  auto* unnamed = Add<TEdit>(panel, "");
  unnamed->SetText("no name");
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  // The group's own buttons went there one after another; the unnamed edit came last.
  EXPECT_EQ(Key("Form1\\", "TEXT"), "no name");
  EXPECT_EQ(Key("Form1\\RadioGroup1", "ITEMINDEX"), "1");

  // Without the edit, the last of the group's buttons is what stays there.
  TComponent::Free(unnamed);
  ASSERT_TRUE(panel->SaveConfig()) << panel->ErrorDetail();
  EXPECT_EQ(Key("Form1\\", "TEXT"), "five");
  // The group's index is 1, so its fifth button is not the checked one.
  EXPECT_EQ(Key("Form1\\", "CHECKED"), "0");

  // A reader looks an unnamed control up there too.
  auto* other = Add<TEdit>(panel, "");
  TIniFile ini(dir.File("TenaxAll.INI"));
  ini.WriteString("Form1\\", "TEXT", "from the shared section");
  // The edits have to reach the file before LoadConfig reads it.
  ini.UpdateFile();
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(other->Text(), "from the shared section");
  // The buttons have no name either and share a section saying CHECKED=0, yet the group's
  // selection has to survive.
  EXPECT_EQ(group->ItemIndex(), 1);
}

TEST_F(PanelWalk, ExcludedControlsAreWrittenButNotRestored) {
  auto* edit1 = Add<TEdit>(panel, "Edit1");
  // Its name begins with the excluded "Edit1", so matching by prefix or substring would wrongly
  // skip it.
  auto* edit10 = Add<TEdit>(panel, "Edit10");
  auto* memo1 = Add<TMemo>(panel, "Memo1");
  auto* group = Add<TGroupBox>(panel, "GroupBox1");
  auto* inGroup = Add<TEdit>(group, "Edit2");
  for (TControl* c : std::initializer_list<TControl*>{edit1, edit10, memo1, inGroup})
    c->SetText("saved");
  // Blanks and semicolons both separate names; the getter gives the list back joined by
  // semicolons.
  panel->SetExcludeComponents("Edit1 Memo1;GroupBox1");
  EXPECT_EQ(panel->ExcludeComponents(), "Edit1;Memo1;GroupBox1");
  ASSERT_TRUE(panel->SaveConfig());
  EXPECT_EQ(Key("Form1\\Edit1", "TEXT"), "saved");
  EXPECT_EQ(Key("Form1\\Memo1", "LINE1"), "saved");

  for (TControl* c : std::initializer_list<TControl*>{edit1, edit10, memo1, inGroup})
    c->SetText("later");
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  EXPECT_EQ(edit1->Text(), "later");
  EXPECT_EQ(memo1->Text(), "later");
  EXPECT_EQ(edit10->Text(), "saved");
  // An excluded container is skipped with everything on it.
  EXPECT_EQ(inGroup->Text(), "later");

  // Names are matched exactly, case included.
  panel->SetExcludeComponents("edit1");
  EXPECT_TRUE(panel->LoadConfig());
  EXPECT_EQ(edit1->Text(), "saved");
}

// The flags decide what a restore applies; the save writes the same bytes whatever they say.
TEST_F(PanelWalk, SaveFlagsActOnRestoringOnly) {
  auto* edit = Add<TEdit>(panel, "Edit1");
  edit->SetText("text");
  // Colour and font are set before the save so that the file holds values the loop below can tell
  // from clWhite and Arial.
  edit->SetColor(clRed);
  edit->Font().SetName("Courier New");
  edit->Font().SetStyle({fsBold});
  ASSERT_TRUE(panel->SaveConfig());
  // The whole file is compared, so even a reordered key would count as a difference.
  const std::string bytes = StateFile();
  for (auto set :
       {&TTenaxPanel::SetSaveCaptions, &TTenaxPanel::SetSaveEnabled, &TTenaxPanel::SetSaveVisible,
        &TTenaxPanel::SetSaveColors, &TTenaxPanel::SetSaveFonts})
    (panel->*set)(true);
  ASSERT_TRUE(panel->SaveConfig());
  EXPECT_EQ(StateFile(), bytes);

  // CAPTION differs from TEXT only in a file edited by hand.
  TIniFile ini(dir.File("TenaxAll.INI"));
  ini.WriteString("Form1\\Edit1", "CAPTION", "caption");
  ini.WriteBool("Form1\\Edit1", "ENABLED", false);
  ini.WriteString("Form1\\Edit1", "VISIBLE", "0");
  ini.UpdateFile();

  struct Flag {
    const char* Name;
    void (TTenaxPanel::*Set)(bool);
    std::function<std::string()> State;
    std::string Saved;  // what the restore applies with the flag set
  };
  const Flag flags[] = {
      {"SaveCaptions", &TTenaxPanel::SetSaveCaptions, [&] { return edit->Text(); }, "caption"},
      {"SaveEnabled", &TTenaxPanel::SetSaveEnabled, [&] { return std::to_string(edit->Enabled()); },
       "0"},
      {"SaveVisible", &TTenaxPanel::SetSaveVisible, [&] { return std::to_string(edit->Visible()); },
       "0"},
      {"SaveColors", &TTenaxPanel::SetSaveColors, [&] { return std::to_string(edit->Color()); },
       std::to_string(clRed)},
      {"SaveFonts", &TTenaxPanel::SetSaveFonts,
       [&] { return edit->Font().Name() + std::to_string(edit->Font().Style().Contains(fsBold)); },
       "Courier New1"},
  };
  for (const Flag& flag : flags) {
    SCOPED_TRACE(flag.Name);
    // Every flag is cleared first, as the earlier loop and the previous pass leave some set. Each
    // flag is thus tested alone.
    for (const Flag& f : flags) (panel->*f.Set)(false);
    // These values differ from the stored ones, so a restore that applies them is visible. The
    // text needs no reset: without SaveCaptions a restore brings back TEXT, which is "text".
    edit->SetEnabled(true);
    edit->SetVisible(true);
    edit->SetColor(clWhite);
    edit->Font().SetName("Arial");
    edit->Font().SetStyle({});
    const std::string before = flag.State();
    // With no flag set, the stored value has to be left unapplied.
    EXPECT_TRUE(panel->LoadConfig());
    EXPECT_EQ(flag.State(), before);
    (panel->*flag.Set)(true);
    EXPECT_TRUE(panel->LoadConfig());
    EXPECT_EQ(flag.State(), flag.Saved);
  }
}

// --- what a reader makes of missing keys and values that are no numbers ---

namespace {

// One damaged or incomplete section. Every Make calls its control "C", because the test writes the
// section Form1\C.
struct DefaultCase {
  const char* Name;
  std::function<Probe(PanelFixture&)> Make;  // the control, in the state it has before
  std::string Keys;                          // its section after SAVED=1
  std::string Expected;                      // its state after the restore
};

Probe TrackBar(PanelFixture& f, int min, int pos) {
  auto* t = f.Add<TTrackBar>(f.panel, "C");
  t->SetMin(min);
  t->SetMax(10);
  t->SetPosition(pos);
  // Disturb is left empty in this group of probes; calling it would throw std::bad_function_call.
  // The Restore test uses State alone.
  return {[t] { return std::to_string(t->Position()); }, {}};
}
Probe UpDown(PanelFixture& f) {
  auto* u = f.Add<TUpDown>(f.panel, "C");
  u->SetMax(50);
  u->SetPosition(7);
  return {[u] { return std::to_string(u->Position()); }, {}};
}
Probe RadioGroup(PanelFixture& f) {
  auto* g = f.Add<TRadioGroup>(f.panel, "C");
  SetItems(g, 3);
  g->SetItemIndex(1);
  return {[g] { return std::to_string(g->ItemIndex()); }, {}};
}
Probe Combo(PanelFixture& f) {
  auto* c = f.Add<TComboBox>(f.panel, "C");
  SetItems(c, 3);
  c->SetItemIndex(1);
  return {[c] { return std::to_string(c->ItemIndex()) + "/" + c->Text(); }, {}};
}
Probe Check(PanelFixture& f) {
  auto* c = f.Add<TCheckBox>(f.panel, "C");
  c->SetChecked(true);
  return {[c] { return std::to_string(static_cast<int>(c->State())); }, {}};
}
Probe Memo(PanelFixture& f) {
  auto* m = f.Add<TMemo>(f.panel, "C");
  // Text is present beforehand, so a restore without COUNT shows that it empties the memo instead
  // of leaving it.
  m->Lines().SetText("before");
  return {[m] { return m->Lines().Text(); }, {}};
}
Probe List(PanelFixture& f) {
  auto* l = f.Add<TListBox>(f.panel, "C");
  SetItems(l, 5);
  l->SetItemIndex(2);
  return {[l] { return std::to_string(l->ItemIndex()); }, {}};
}
Probe Multi(PanelFixture& f) {
  auto* l = f.Add<TListBox>(f.panel, "C");
  l->SetMultiSelect(true);
  SetItems(l, 5);
  // Row 0 starts selected, so every case also checks that a restore drops a selection the file
  // does not name.
  l->SetSelected(0, true);
  return {[l] { return Selection(l); }, {}};
}
Probe Edit(PanelFixture& f) {
  auto* e = f.Add<TEdit>(f.panel, "C");
  e->SetText("before");
  return {[e] { return e->Text(); }, {}};
}
Probe Colour(PanelFixture& f) {
  // Colour and visibility are applied on restore only with these flags set.
  f.panel->SetSaveColors(true);
  f.panel->SetSaveVisible(true);
  auto* e = f.Add<TEdit>(f.panel, "C");
  e->SetColor(clRed);
  return {[e] { return std::to_string(e->Color()) + (e->Visible() ? " visible" : " hidden"); }, {}};
}

// Out-of-range values are treated differently by kind. A radio group with three items ignores
// index 3 and keeps 1, and an up-down with maximum 50 ignores 51, but a list box of five items
// given 9 ends at -1. A combo box ignores 5, yet takes -5 as -1. Numbers may be hexadecimal: 0x1F
// is 31. In a multiple selection SELECTED0 is read too, so SELCOUNT=1 can select two rows, and row
// 7 of five is skipped. Check box states are matched with case, so "cbunchecked" changes nothing.
const DefaultCase kDefaults[] = {
    {"TrackBarMissing", [](PanelFixture& f) { return TrackBar(f, 0, 5); }, "", "3"},
    {"TrackBarNoNumber", [](PanelFixture& f) { return TrackBar(f, 0, 5); }, "POSITION=abc", "3"},
    {"TrackBarOutside", [](PanelFixture& f) { return TrackBar(f, 0, 5); }, "POSITION=12", "5"},
    {"TrackBarMissingZeroOutside", [](PanelFixture& f) { return TrackBar(f, 4, 5); }, "", "5"},
    {"UpDownMissing", UpDown, "", "7"},
    {"UpDownHex", UpDown, "POSITION=0x1F", "31"},
    {"UpDownOutside", UpDown, "POSITION=51", "7"},
    {"RadioGroupNone", RadioGroup, "ITEMINDEX=-1", "-1"},
    {"RadioGroupTooHigh", RadioGroup, "ITEMINDEX=3", "1"},
    {"RadioGroupMissing", RadioGroup, "", "0"},
    {"ComboTooHigh", Combo, "TEXT=typed\nITEMINDEX=5", "1/typed"},
    {"ComboBelowMinusOne", Combo, "TEXT=c\nITEMINDEX=-5", "-1/c"},
    {"ComboMissing", Combo, "", "0/"},
    {"CheckBoxOtherCase", Check, "STATE=cbunchecked", "1"},
    {"CheckBoxMissing", Check, "", "1"},
    {"CheckBoxGrayed", Check, "STATE=CbGrayed", "2"},
    {"MemoNoCount", Memo, "LINE1=x", ""},
    {"MemoMissingLine", Memo, "COUNT=3\nLINE1=one\nLINE3=  'three'  ", "one\n\nthree\n"},
    {"ListNoNumber", List, "ITEMINDEX=x", "-1"},
    {"ListBeyondItems", List, "ITEMINDEX=9", "-1"},
    {"MultiIgnoresIndexesBeyond", Multi, "SELCOUNT=2\nSELECTED1=1\nSELECTED2=7", "1,"},
    {"MultiReadsSelected0", Multi, "SELCOUNT=1\nSELECTED0=2\nSELECTED1=4", "2,4,"},
    {"MultiCountZero", Multi, "SELCOUNT=0\nSELECTED1=3", ""},
    {"EditQuoted", Edit, "TEXT='yes'", "yes"},
    {"EditLong", Edit, "TEXT=" + std::string(2000, 'x'), std::string(1023, 'x')},
    {"EditMissing", Edit, "", ""},
    {"ColourHexVisibleTwo", Colour, "COLOR=0x1F\nVISIBLE=2", "31 visible"},
    {"ColourNoNumber", Colour, "COLOR=blue\nVISIBLE=0", "16777215 hidden"},
};

void PrintTo(const DefaultCase& c, std::ostream* os) {
  *os << c.Name;
}

class ReaderDefaults : public PanelFixture, public ::testing::WithParamInterface<DefaultCase> {};

}  // namespace

TEST_P(ReaderDefaults, Restore) {
  // The control has to exist before the restore, which applies the file to the controls it finds
  // on the panel.
  const Probe p = GetParam().Make(*this);
  // Both the form and the control are marked as saved, so only the keys under test are missing or
  // odd. Keys may hold several lines separated by \n.
  SetStateFile("[Form1]\nSAVED=1\n[Form1\\C]\nSAVED=1\n" + GetParam().Keys + "\n");
  EXPECT_TRUE(panel->LoadConfig()) << panel->ErrorDetail();
  // Falling back to a default is not an error: the restore succeeds and reports nothing.
  EXPECT_EQ(panel->ErrorDetail(), "");
  EXPECT_EQ(p.State(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReaderDefaults, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.Name); });
