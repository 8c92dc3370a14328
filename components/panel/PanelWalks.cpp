// Panel mode: the controls on the panel, walked through nested containers.
#include "panel/ControlKinds.h"
#include "panel/TenaxPanel.h"
#include "state/StateRules.h"

using namespace Tenax::panel;
namespace st = Tenax::state;

namespace {
std::string OpenFailure(const Exception& e) {
  return e.Detail();
}
}  // namespace

bool TTenaxPanel::SaveConfig() {
  FSectionName = Owner() ? Owner()->Name() : std::string();
  return SaveControls(this, true);
}

bool TTenaxPanel::SaveControls(TWinControl* ParentControl, bool TopLevel) {
  bool result = true;
  if (TopLevel) FErrorDetail.clear();
  if (ParentControl->ControlCount() == 0) {
    // Nothing to keep: with LongMemory off the old state goes, and nothing takes its place.
    if (TopLevel && !FLongMemory) DeleteIniFile(FINIFileName);
    return true;
  }
  int errors = 0;
  const std::string& root = FSectionName;
  std::optional<TIniScope> scope;
  if (TopLevel) scope.emplace(*this);
  try {
    if (TopLevel) {
      result = false;  // until the file is open
      // The previous state stays on disk until this save is complete, then is replaced whole
      // (unless LongMemory keeps the sections this save does not write). Emptying it is the
      // first write, so a file that cannot be written fails to open and writes nothing.
      auto prepare = [this, &root, ParentControl](TIniFile& ini) {
        BeginSave(ini, root, FLongMemory, [&] { RememberSideFiles(ini, root, *ParentControl); });
      };
      if (!OpenIniFile(FINIFileName, errors, OpenFailure, true, prepare)) {
        AppendErrorCount(false, errors);
        return false;
      }
      result = true;
      errors = 0;
    } else if (!FIniFile) {
      throw Exception("SaveControls: a nested walk needs the state file of a top-level save");
    }
    FIniFile->EraseSection(root);
    FIniFile->WriteString(root, st::SavedKey, "1");
    for (int i = 0; i < ParentControl->ControlCount(); ++i) {
      TControl* c = ParentControl->Controls(i);
      try {
        const std::string section = root + "\\" + c->Name();
        ReleaseSideFile(root, section, *c);
        FIniFile->EraseSection(section);
        FIniFile->WriteString(section, st::SavedKey, "1");
        WriteControlKeys(section, *c);
        if (auto* w = As<TWinControl>(*c, KindsOf(*c), kWinControl); w && w->ControlCount() > 0)
          SaveControls(w, false);
        WriteKindKeys(section, *c, TKindOrder::UpDownAfterTrackBar, true);
      } catch (const Exception& e) {
        ControlFailed(e, result, errors);
      }
    }
    if (TopLevel) CloseIniFile(result, errors);
  } catch (...) {
    // An aborted save reaches the disk not at all: the previous state stays.
    if (TopLevel) DiscardIniFile();
    AppendErrorCount(result, errors);
    throw;
  }
  AppendErrorCount(result, errors);
  return result;
}

bool TTenaxPanel::LoadConfig() {
  FSectionName = Owner() ? Owner()->Name() : std::string();
  return LoadControls(this, true);
}

bool TTenaxPanel::LoadControls(TWinControl* Parent, bool TopLevel) {
  if (!TopLevel) return LoadControlsOnce(Parent, false);
  return RestoreFromOneSave(FINIFileName, [&] { return LoadControlsOnce(Parent, true); });
}

bool TTenaxPanel::LoadControlsOnce(TWinControl* Parent, bool TopLevel) {
  bool result = true;
  if (TopLevel) FErrorDetail.clear();
  if (Parent->ControlCount() == 0) return true;
  int errors = 0;
  const std::string& root = FSectionName;
  std::optional<TIniScope> scope;
  if (TopLevel) scope.emplace(*this);
  try {
    // Failed open attempts stay in this call's count.
    if (TopLevel) {
      result = false;  // until the file is open
      if (!OpenIniFile(FINIFileName, errors, OpenFailure, false)) {
        AppendErrorCount(false, errors);
        return false;
      }
      result = true;
    } else if (!FIniFile) {
      throw Exception("LoadControls: a nested walk needs the state file of a top-level restore");
    }
    if (!FIniFile->ReadBool(root, st::SavedKey, false)) {
      if (TopLevel) FIniFile.reset();
      FErrorDetail = "Not Saved";
      AppendErrorCount(false, errors);
      return false;
    }
    const std::string excludes =
        FExcludeComponents.empty() ? std::string() : ";" + FExcludeComponents + ";";
    const int count = Parent->ControlCount();
    for (int i = 0; i < count; ++i) {
      try {
        TControl* c = Parent->Controls(i);
        if (Excluded(excludes, c->Name())) continue;
        const std::string section = root + "\\" + c->Name();
        if (!FIniFile->ReadBool(section, st::SavedKey, false)) continue;
        ReadControlKeys(section, *c);
        // A radio group's own buttons are never walked: ITEMINDEX restores its choice.
        const std::uint32_t kinds = KindsOf(*c);
        if (auto* w = As<TWinControl>(*c, kinds, kWinControl);
            w && !(kinds & kRadioGroup) && w->ControlCount() > 0)
          LoadControlsOnce(w, false);
        ReadKindKeys(section, *c, 3);
      } catch (const Exception& e) {
        ControlFailed(e, result, errors);
      }
    }
    if (TopLevel) CheckSideFilesCurrent(result, errors);
  } catch (...) {
    if (TopLevel) FIniFile.reset();
    AppendErrorCount(result, errors);
    throw;
  }
  if (TopLevel) FIniFile.reset();
  AppendErrorCount(result, errors);
  return result;
}
