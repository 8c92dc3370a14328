// The state file's layout: the keys of each kind of control and component, the font block and
// the side files of rich edits. Both the panel walks and the whole-form walks write and read
// a control through these functions, so either reader reads either writer's sections.
#include <filesystem>

#include "panel/ControlKinds.h"
#include "panel/TenaxPanel.h"
#include "panel/TypedFields.h"
#include "state/SideFiles.h"
#include "state/StateRules.h"

namespace {

namespace st = Tenax::state;
using namespace Tenax::panel;

// The words live with the other shared keys; the check box's states map onto them one to one.
const char* StateWord(TCheckBoxState s) {
  return st::CheckWord(s == cbChecked  ? st::TCheckWord::Checked
                       : s == cbGrayed ? st::TCheckWord::Grayed
                                       : st::TCheckWord::Unchecked);
}

// Anything but the three words leaves the state alone.
bool StateFromWord(const std::string& word, TCheckBoxState& s) {
  const auto w = st::CheckWordFrom(word);
  if (!w) return false;
  s = *w == st::TCheckWord::Checked  ? cbChecked
      : *w == st::TCheckWord::Grayed ? cbGrayed
                                     : cbUnchecked;
  return true;
}

const char* DeviceWord(TFontDialogDevice d) {
  switch (d) {
    case fdPrinter:
      return "fdPrinter";
    case fdBoth:
      return "fdBoth";
    default:
      return "fdScreen";
  }
}

}  // namespace

std::string GetWindowsDir() {
  return st::PerUserFolder();
}

std::string TTenaxPanel::MakeRichEditFileName(const std::string& Root,
                                              const std::string& ControlName) {
  if (FIniFile && FSave)
    return FSave->ClaimSideFile(*FIniFile, Root + "\\" + ControlName, ControlName, Deadline());
  // Outside a save: a name reserved in the state file itself.
  TIniScope scope(*this);
  FIniFile = std::make_unique<TIniFile>(FINIFileName);
  FIniFile->Open();
  const std::string file = st::MakeSideFileName(*FIniFile, FINIFileName, Root, ControlName, {});
  FIniFile->UpdateFile();
  return file;
}

std::string TTenaxPanel::OwnSideFileKey(const std::string& Section) const {
  return ExpandIniFileName(FIniFile ? FIniFile->FileName() : FINIFileName) + "\n" + Section;
}

void TTenaxPanel::RememberSideFile(TIniFile& Ini, const std::string& Section) {
  std::string file = st::ReadSaveFile(Ini, Section, Ini.FileName());
  if (file.empty())
    if (const auto own = FOwnSideFiles.find(OwnSideFileKey(Section)); own != FOwnSideFiles.end())
      file = own->second;
  FSave->RememberPrevious(Section, std::move(file));
}

void TTenaxPanel::RememberSideFiles(TIniFile& Ini, const std::string& Root, TWinControl& Parent) {
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    TControl* c = Parent.Controls(i);
    const std::uint32_t kinds = KindsOf(*c);
    if (kinds & kRichEdit) RememberSideFile(Ini, Root + "\\" + c->Name());
    if (auto* w = As<TWinControl>(*c, kinds, kWinControl)) RememberSideFiles(Ini, Root, *w);
  }
}

void TTenaxPanel::BeginSave(TIniFile& Ini, const std::string& Root, bool Keep,
                            const std::function<void()>& RememberSideFiles) {
  FSave = std::make_unique<st::TStateSave>(FINIFileName, Root);
  RememberSideFiles();
  // Without side-file records nothing is to settle but a claim whose record never reached the
  // file: the first save that records a rich text's side file settles it.
  FSave->SettleAbandoned(Ini, false);
  if (!Keep) FSave->Clear(Ini);
  Ini.EraseSection(Root);
}

void TTenaxPanel::FinishSave(bool Committed) {
  if (!FSave) return;
  // A save that did not complete leaves its claims recorded in the state file, and the files
  // with them: the next save removes both (a name is free again only once no record names it).
  FSave->End();
  if (Committed)
    for (const auto& [section, file] : FSave->Written())
      FOwnSideFiles[OwnSideFileKey(section)] = file;
  FSave.reset();
}

void TTenaxPanel::WriteSideFile(const std::string& Section, TRichEdit& Edit) {
  FSave->WriteSideFile(
      *FIniFile, Section, Edit.Name(),
      [&Edit](const std::string& Path) { Edit.Lines().SaveToFile(Path); }, Deadline());
}

void TTenaxPanel::ReadSideFile(const std::string& Section, TRichEdit& Edit) {
  Edit.Lines().Clear();
  const std::string path = st::SideFileToRead(*FIniFile, Section, FINIFileName);
  if (path.empty()) return;
  st::ReadSideFile(path, FAttempt,
                   [&Edit](const std::string& Path) { Edit.Lines().LoadFromFile(Path); });
}

void TTenaxPanel::CheckSideFilesCurrent(bool& Result, int& Errors) {
  if (!FAttempt) return;
  try {
    FAttempt->CheckCurrent(*FIniFile);
  } catch (const Exception& e) {
    ControlFailed(e, Result, Errors);
  }
}

void TTenaxPanel::ReleaseSideFile(const std::string& Root, const std::string& Section,
                                  TComponent& C) {
  // The old reservation goes, so the control normally gets its old side file again.
  if (KindsOf(C) & kRichEdit) st::ReleaseSideFile(*FIniFile, Root, Section);
}

void TTenaxPanel::WriteControlKeys(const std::string& Section, TControl& Control) {
  TIniFile& ini = *FIniFile;
  const std::string text = Control.Text();
  ini.WriteString(Section, "TEXT", text);
  ini.WriteString(Section, Tenax::state::CaptionKey, text);
  ini.WriteBool(Section, Tenax::state::VisibleKey, Control.Visible());
  ini.WriteBool(Section, Tenax::state::EnabledKey, Control.Enabled());
  ini.WriteInteger(Section, Tenax::state::ColorKey, Control.Color());
  FScratchFont.Assign(Control.Font());
  WriteFontToIni(Section, FScratchFont, ini);
}

void TTenaxPanel::WriteKindKeys(const std::string& Section, TComponent& C, TKindOrder Order,
                                bool NameLines) {
  TIniFile& ini = *FIniFile;
  const std::uint32_t kinds = KindsOf(C);
  const std::string& s = Section;
  auto upDown = [&] {
    if (auto* u = As<TUpDown>(C, kinds, kUpDown)) ini.WriteInteger(s, "POSITION", u->Position());
  };
  if (auto* r = As<TRadioButton>(C, kinds, kRadioButton)) ini.WriteBool(s, "CHECKED", r->Checked());
  if (auto* b = As<TSpeedButton>(C, kinds, kSpeedButton)) ini.WriteBool(s, "DOWN", b->Down());
  if (auto* t = As<TTrackBar>(C, kinds, kTrackBar)) ini.WriteInteger(s, "POSITION", t->Position());
  if (Order == TKindOrder::UpDownAfterTrackBar) upDown();
  if (auto* g = As<TCustomRadioGroup>(C, kinds, kRadioGroup))
    ini.WriteInteger(s, "ITEMINDEX", g->ItemIndex());
  if (auto* b = As<TCustomComboBox>(C, kinds, kComboBox))
    ini.WriteInteger(s, "ITEMINDEX", b->ItemIndex());
  if (auto* d = As<TDriveComboBox>(C, kinds, kDriveComboBox))
    ini.WriteString(s, "DRIVE", std::string(1, d->Drive()));
  if (Order == TKindOrder::UpDownAfterDrive) upDown();
  if (auto* b = As<TCustomCheckBox>(C, kinds, kCheckBox))
    ini.WriteString(s, st::StateKey, StateWord(b->State()));
  if (auto* m = As<TMemo>(C, kinds, kMemo))
    st::WriteLines(ini, s, m->Lines().ToVector(), st::ProfileFormat(), NameLines);
  if (auto* r = As<TRichEdit>(C, kinds, kRichEdit)) WriteSideFile(s, *r);
  if (auto* g = As<TStringGrid>(C, kinds, kStringGrid))
    st::WriteCells(
        ini, s, g->ColCount(), g->RowCount(), [g](int c, int r) { return g->Cells(c, r); },
        st::ProfileFormat());
  if (auto* l = As<TCustomListBox>(C, kinds, kListBox)) {
    const int selCount = l->SelCount();
    ini.WriteInteger(s, "SELCOUNT", selCount);
    if (auto* checks = As<TCheckListBox>(C, kinds, kCheckListBox)) {
      for (int i = 0; i < checks->Items().Count(); ++i)
        ini.WriteString(s, st::ItemStateKey(i), StateWord(checks->State(i)));
    } else {
      ini.WriteInteger(s, "ITEMINDEX", l->ItemIndex());
      if (l->MultiSelect() && selCount > 0)
        for (int i = 0, k = 0; i < l->Items().Count() && k < selCount; ++i)
          if (l->Selected(i)) ini.WriteInteger(s, st::SelectedKey(++k), i);
    }
  }
  if (auto* d = As<TColorDialog>(C, kinds, kColorDialog)) ini.WriteInteger(s, "Color", d->Color());
  if (auto* d = As<TFontDialog>(C, kinds, kFontDialog)) {
    WriteFontToIni(s, d->Font(), ini);
    ini.WriteString(s, "DEVICE", DeviceWord(d->Device()));
  }
  if (auto* f = As<TEditFields>(C, kinds, kTypedField)) WriteTypedValue(ini, s, *f);
}

void TTenaxPanel::ReadControlKeys(const std::string& Section, TControl& Control) {
  TIniFile& ini = *FIniFile;
  const std::string& s = Section;
  // A memo's lines replace its whole text right after (ReadKindKeys): its first line set here
  // would be laid out for nothing.
  if (!(KindsOf(Control) & kMemo)) {
    Control.SetText(ini.ReadString(s, "TEXT", ""));
    if (FSaveCaptions) Control.SetText(ini.ReadString(s, Tenax::state::CaptionKey, ""));
  }
  if (FSaveEnabled) Control.SetEnabled(ini.ReadBool(s, Tenax::state::EnabledKey, true));
  if (FSaveVisible) Control.SetVisible(ini.ReadBool(s, Tenax::state::VisibleKey, true));
  if (FSaveColors) Control.SetColor(ini.ReadInteger(s, Tenax::state::ColorKey, 16777215));
  if (FSaveFonts) {
    // Starting from the control's font keeps what the block does not hold.
    FScratchFont.Assign(Control.Font());
    ReadFontFromIni(s, FScratchFont, ini);
    if (FScratchFont.Name() != "Error") Control.Font().Assign(FScratchFont);
  }
}

void TTenaxPanel::ReadKindKeys(const std::string& Section, TComponent& C, int TrackBarDefault) {
  TIniFile& ini = *FIniFile;
  const std::uint32_t kinds = KindsOf(C);
  const std::string& s = Section;
  if (auto* r = As<TRadioButton>(C, kinds, kRadioButton))
    r->SetChecked(ini.ReadBool(s, "CHECKED", false));
  if (auto* b = As<TSpeedButton>(C, kinds, kSpeedButton))
    b->SetDown(ini.ReadBool(s, "DOWN", false));
  if (auto* t = As<TTrackBar>(C, kinds, kTrackBar)) {
    const int v = ini.ReadInteger(s, "POSITION", 0);
    if (t->Min() <= v && v <= t->Max())
      t->SetPosition(ini.ReadInteger(s, "POSITION", TrackBarDefault));
  }
  if (auto* u = As<TUpDown>(C, kinds, kUpDown)) {
    const int v = ini.ReadInteger(s, "POSITION", 0);
    if (u->Min() <= v && v <= u->Max())
      u->SetPosition(ini.ReadInteger(s, "POSITION", u->Position()));
  }
  if (auto* g = As<TCustomRadioGroup>(C, kinds, kRadioGroup)) {
    const int v = ini.ReadInteger(s, "ITEMINDEX", 0);
    if (v < g->Items().Count()) g->SetItemIndex(v);
  }
  if (auto* b = As<TCustomComboBox>(C, kinds, kComboBox)) {
    const int v = ini.ReadInteger(s, "ITEMINDEX", 0);
    if (v < b->Items().Count()) {
      // An index below -1 selects nothing, as a list's own index does.
      b->SetItemIndex(v < -1 ? -1 : v);
      b->SetText(ini.ReadString(s, "TEXT", ""));
    }
  }
  if (auto* d = As<TDriveComboBox>(C, kinds, kDriveComboBox)) {
    const std::string drive = ini.ReadString(s, "DRIVE", "C");
    if (drive.empty()) throw Exception("The stored drive of " + C.Name() + " is empty");
    d->SetDrive(drive[0]);
  }
  if (auto* b = As<TCustomCheckBox>(C, kinds, kCheckBox)) {
    TCheckBoxState state;
    if (StateFromWord(ini.ReadString(s, st::StateKey, ""), state)) b->SetState(state);
  }
  if (auto* m = As<TMemo>(C, kinds, kMemo)) {
    // A damaged count: the control is left as it was, and fails.
    const st::TReadLines read = st::ReadLines(ini, s, st::ProfileFormat());
    if (read.DamagedCount)
      throw Exception("The COUNT of " + s + " is out of range: " + std::to_string(read.Count));
    // Added at once, the lines are one change of the memo's text, laid out once.
    TStrings& lines = m->Lines();
    lines.BeginUpdate();
    lines.Clear();
    lines.AddStrings(read.Lines);
    lines.EndUpdate();
  }
  if (auto* r = As<TRichEdit>(C, kinds, kRichEdit)) ReadSideFile(s, *r);
  if (auto* g = As<TStringGrid>(C, kinds, kStringGrid)) {
    g->SetColCount(ini.ReadInteger(s, "COLCOUNT", 0));
    g->SetRowCount(ini.ReadInteger(s, "ROWCOUNT", 0));
    st::ReadCells(
        ini, s, g->ColCount(), g->RowCount(),
        [g](int c, int r, std::string text) { g->SetCells(c, r, text); }, st::ProfileFormat());
  }
  if (auto* l = As<TCustomListBox>(C, kinds, kListBox)) {
    const int count = l->Items().Count();
    if (auto* checks = As<TCheckListBox>(C, kinds, kCheckListBox)) {
      for (int i = 0; i < count; ++i) {
        TCheckBoxState state;
        if (StateFromWord(ini.ReadString(s, st::ItemStateKey(i), ""), state))
          checks->SetState(i, state);
      }
    } else if (l->MultiSelect()) {
      if (count > 0) {
        const int selCount = ini.ReadInteger(s, "SELCOUNT", 0);
        // A damaged count: the selection is left as it was, and the control fails.
        if (st::DamagedCount(selCount))
          throw Exception("The SELCOUNT of " + s + " is out of range: " + std::to_string(selCount));
        for (int i = 0; i < count; ++i) l->SetSelected(i, false);
        // SELECTED0 is read too, as the stored files expect; no writer writes it.
        for (int k = 0; k <= selCount && selCount > 0; ++k) {
          const int v = ini.ReadInteger(s, st::SelectedKey(k), -1);
          if (v >= 0 && v < count) l->SetSelected(v, true);
        }
      }
    } else {
      // An index the list has not got (it was saved with more items) selects nothing.
      const int v = ini.ReadInteger(s, "ITEMINDEX", -1);
      l->SetItemIndex(v >= 0 && v < count ? v : -1);
    }
  }
  if (auto* f = As<TEditFields>(C, kinds, kTypedField)) ReadTypedValue(ini, s, *f);
}

void TTenaxPanel::ReadFontDialog(const std::string& Section, TFontDialog& Dialog) {
  // The scratch font is not reset first: what the block lacks comes from its last use.
  ReadFontFromIni(Section, FScratchFont, *FIniFile);
  if (FScratchFont.Name() == "Error") return;
  Dialog.Font().Assign(FScratchFont);
  Dialog.SetDevice(fdPrinter);
  const std::string device = FIniFile->ReadString(Section, "DEVICE", "");
  if (device == "fdScreen")
    Dialog.SetDevice(fdScreen);
  else if (device == "fdBoth")
    Dialog.SetDevice(fdBoth);
}
