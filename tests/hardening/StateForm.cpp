/*
 * Builds a form with one control of each value-holding kind and drives the panel's save and
 * restore through it. SetGeneration turns a number into values for the controls, and Generations
 * recomputes those values and reports which controls still match, so the two must change together.
 * RestoreSaveRestore feeds arbitrary bytes to a fresh form, saves, scrambles the controls and
 * restores again, comparing the state before and after. The last functions strip from error
 * details and state files the parts that may differ although nothing failed.
 */
#include "StateForm.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

constexpr int kItems = 10;
constexpr int kMemoLines = 20;
constexpr int kGridSize = 4;

// The form is the owner and so frees the control; the parent only places it, which is how Edit2
// can sit inside the group box.
template <class T>
T* Add(TForm* form, TWinControl* parent, const std::string& name) {
  auto* c = new T(form);
  c->SetName(name);
  c->SetParent(parent);
  return c;
}

std::string Tag(int g) {
  return "gen " + std::to_string(g);
}

// The number after "gen " at the start of Text, or -1.
int TagOf(const std::string& text) {
  if (text.rfind("gen ", 0) != 0) return -1;
  try {
    size_t used = 0;
    const int g = std::stoi(text.substr(4), &used);
    return used > 0 ? g : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

StateForm::StateForm(bool RaiseExceptions) {
  FForm = new TForm(nullptr);
  FForm->SetName("Form1");
  FPanel = Add<TTenaxPanel>(FForm, FForm, "TenaxPanel1");
  FPanel->SetraiseExceptions(RaiseExceptions);
  Edit = Add<TEdit>(FForm, FPanel, "Edit1");
  Check = Add<TCheckBox>(FForm, FPanel, "CheckBox1");
  Combo = Add<TComboBox>(FForm, FPanel, "ComboBox1");
  Memo = Add<TMemo>(FForm, FPanel, "Memo1");
  Grid = Add<TStringGrid>(FForm, FPanel, "StringGrid1");
  Grid->SetColCount(kGridSize);
  Grid->SetRowCount(kGridSize);
  Multi = Add<TListBox>(FForm, FPanel, "ListBox1");
  Multi->SetMultiSelect(true);
  Single = Add<TListBox>(FForm, FPanel, "ListBox2");
  Checks = Add<TCheckListBox>(FForm, FPanel, "CheckListBox1");
  // The lists need their items before SetGeneration(0) below, which selects and checks by index.
  for (int i = 0; i < kItems; ++i) {
    const std::string item = "item " + std::to_string(i);
    Combo->Items().Add(item);
    Multi->Items().Add(item);
    Single->Items().Add(item);
    Checks->Items().Add(item);
  }
  Rich = Add<TRichEdit>(FForm, FPanel, "RichEdit1");
  Group = Add<TGroupBox>(FForm, FPanel, "GroupBox1");
  Inner = Add<TEdit>(FForm, Group, "Edit2");
  SetGeneration(0);
}

StateForm::~StateForm() {
  TComponent::Free(FForm);
}

// For G = 7 the check box is checked (7 % 3 is 1), item 7 is selected in the combo and the single
// list, the multi-select list has 2, 5 and 8 selected, and the check list has the odd items
// checked.
void StateForm::SetGeneration(int G) {
  Edit->SetText(Tag(G));
  Inner->SetText(Tag(G));
  Check->SetState(G % 3 == 0 ? cbUnchecked : G % 3 == 1 ? cbChecked : cbGrayed);
  Combo->SetItemIndex(G % kItems);
  Combo->SetText("item " + std::to_string(G % kItems));
  std::string lines;
  for (int l = 0; l < kMemoLines; ++l) lines += Tag(G) + " line " + std::to_string(l) + "\n";
  Memo->Lines().SetText(lines);
  // A restore may have resized the grid and changed the lists: only what is there is set.
  for (int c = 0; c < std::min(kGridSize, Grid->ColCount()); ++c)
    for (int r = 0; r < std::min(kGridSize, Grid->RowCount()); ++r)
      Grid->SetCells(c, r, Tag(G) + " " + std::to_string(c) + "," + std::to_string(r));
  for (int i = 0; i < std::min(kItems, Multi->Items().Count()); ++i)
    Multi->SetSelected(i, (i + G) % 3 == 0);
  for (int i = 0; i < std::min(kItems, Checks->Items().Count()); ++i)
    Checks->SetState(i, (i + G) % 2 == 0 ? cbChecked : cbUnchecked);
  Single->SetItemIndex(G % kItems);
  Rich->Lines().SetText(Tag(G) + "\nrich text\n");
}

std::vector<int> StateForm::Generations() const {
  std::vector<int> g;
  const int shown = TagOf(Edit->Text());
  g.push_back(shown);
  g.push_back(TagOf(Inner->Text()));
  // The kinds that hold no text agree when they show what the edit's generation gives them.
  const int base = shown < 0 ? 0 : shown;
  // A matching control reports the edit's number, not one of its own: a check box looks the same
  // in generations 1 and 4. When the edit shows none, shown is -1 and the result is -1 either way.
  auto agrees = [&](bool same) { return same ? shown : -1; };
  const TCheckBoxState state = base % 3 == 0 ? cbUnchecked : base % 3 == 1 ? cbChecked : cbGrayed;
  g.push_back(agrees(Check->State() == state));
  g.push_back(agrees(Combo->ItemIndex() == base % kItems &&
                     Combo->Text() == "item " + std::to_string(base % kItems)));
  const std::vector<std::string> lines = Memo->Lines().ToVector();
  // The size is tested first so that the loop never indexes past the end of lines.
  bool memo = lines.size() == kMemoLines;
  for (int l = 0; memo && l < kMemoLines; ++l)
    memo = lines[l] == Tag(base) + " line " + std::to_string(l);
  g.push_back(agrees(memo));
  bool grid = Grid->ColCount() == kGridSize && Grid->RowCount() == kGridSize;
  for (int c = 0; grid && c < kGridSize; ++c)
    for (int r = 0; grid && r < kGridSize; ++r)
      grid = Grid->Cells(c, r) == Tag(base) + " " + std::to_string(c) + "," + std::to_string(r);
  g.push_back(agrees(grid));
  // Three lists share one entry; the counts are checked before any item is read by index.
  bool lists = Single->ItemIndex() == base % kItems && Multi->Items().Count() == kItems &&
               Checks->Items().Count() == kItems;
  for (int i = 0; lists && i < kItems; ++i)
    lists = Multi->Selected(i) == ((i + base) % 3 == 0) &&
            Checks->State(i) == ((i + base) % 2 == 0 ? cbChecked : cbUnchecked);
  g.push_back(agrees(lists));
  return g;
}

// The edit's entry comes first, so one control that disagrees with it is enough for -1.
int StateForm::Generation() const {
  const std::vector<int> g = Generations();
  for (int v : g)
    if (v != g.front()) return -1;
  return g.front();
}

int StateForm::RichGeneration() const {
  const std::vector<std::string> lines = Rich->Lines().ToVector();
  if (lines.size() != 2 || lines[1] != "rich text") return -1;
  return TagOf(lines[0]);
}

std::string WithoutDamagedNotes(std::string Detail) {
  static const std::string kNote = " was damaged: kept as ", kEnd = ".damaged;   ";
  for (std::size_t at; (at = Detail.find(kNote)) != std::string::npos;) {
    const std::size_t end = Detail.find(kEnd, at);
    if (end == std::string::npos) break;
    // The note begins with the file's name, which the entry before it ends.
    const std::size_t begin = Detail.rfind(";   ", at);
    // The 4 is the length of ";   ". In "Err;   t.ini was damaged: kept as t.ini.damaged;   " the
    // separator is at 3, so erasing starts at 7 and leaves "Err;   ".
    Detail.erase(begin == std::string::npos ? 0 : begin + 4,
                 end + kEnd.size() - (begin == std::string::npos ? 0 : begin + 4));
  }
  return Detail;
}

std::string RestoreSaveRestore(const std::string& Bytes) {
  {
    // The inner block closes the stream, so the bytes are on file before the panel reads them.
    std::ofstream out(ExpandIniFileName("TenaxAll.INI"), std::ios::binary | std::ios::trunc);
    out << Bytes;
  }
  StateForm form;
  TTenaxPanel& panel = form.Panel();
  // Every flag on, so that every key is applied.
  panel.SetSaveCaptions(true);
  panel.SetSaveEnabled(true);
  panel.SetSaveVisible(true);
  panel.SetSaveFonts(true);
  panel.SetSaveColors(true);
  // The results of these first loads are ignored, since arbitrary bytes may well fail to restore.
  panel.LoadConfig();
  panel.LoadFormConfig("TenaxAll.INI", &form.Form(), false);

  // The save replaces a damaged file and says where it kept it: that note is no failure.
  if (!panel.SaveConfig() || !WithoutDamagedNotes(panel.ErrorDetail()).empty())
    return "the save failed: " + panel.ErrorDetail();
  const std::vector<int> saved = form.Generations();
  // Generations alone can't prove equality: restored bytes often give -1, and two different texts
  // would both be -1. The raw texts tell them apart.
  auto texts = [&] {
    return form.Memo->Lines().Text() + form.Grid->Cells(0, 0) + form.Edit->Text() +
           form.Rich->Lines().Text();
  };
  const std::string text = texts();
  // Overwrites the controls, so that the second restore has to bring the values back rather than
  // find them still there.
  form.SetGeneration(1);
  if (!panel.LoadConfig() || !panel.ErrorDetail().empty())
    return "the second restore failed: " + panel.ErrorDetail();
  if (form.Generations() != saved) return "the second restore gave other generations";
  if (texts() != text) return "the second restore gave other texts";
  return "";
}

std::string WithoutSideFileNames(const std::string& Bytes, bool AlsoSaveFile) {
  std::string kept;
  bool record = false;
  for (size_t at = 0; at < Bytes.size();) {
    // A last line without a line end runs to the end of Bytes; it still gets "\n" when kept.
    const size_t end = std::min(Bytes.find('\n', at), Bytes.size());
    const std::string line = Bytes.substr(at, end - at);
    at = end + 1;
    // The flag holds until the next section heading, so a record's heading and its keys are
    // dropped together.
    if (!line.empty() && line[0] == '[') record = line.find(".rtf]") != std::string::npos;
    if (!record && !(AlsoSaveFile && line.rfind("SAVEFILE=", 0) == 0)) kept += line + "\n";
  }
  return kept;
}
