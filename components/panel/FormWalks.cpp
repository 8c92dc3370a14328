// Whole-form and dialog modes: every component the form owns, walked flat.
#include "panel/ControlKinds.h"
#include "panel/TenaxPanel.h"
#include "state/StateRules.h"

using namespace Tenax::panel;
namespace st = Tenax::state;

namespace {
bool IsDialog(const TComponent* c) {
  return KindsOf(*c) & (kColorDialog | kFontDialog);
}
std::string OpenFailure(const Exception& e) {
  return e.Detail();
}
}  // namespace

// Only a first, complete save with FLongMemory off passes DeleteFirst, so a dialogs-only save
// leaves the other sections in the file. FExcludeComponents is not applied here, though
// LoadFormConfig applies it: an excluded component is written but not restored.
bool TTenaxPanel::SaveFormConfig(const std::string& FileName, TComponent* Form, bool DialogsOnly) {
  return SaveComponents(FileName, Form, DialogsOnly, FirstShow && !DialogsOnly && !FLongMemory,
                        false, TKindOrder::UpDownAfterDrive);
}

// With DialogsOnly false this saves everything the owner holds, into the panel's own state file.
// Unlike SaveFormConfig it honours FExcludeComponents and does not look at FirstShow.
bool TTenaxPanel::SaveDialogsConfig(bool DialogsOnly) {
  return SaveComponents(FINIFileName, Owner(), DialogsOnly, !DialogsOnly && !FLongMemory, true,
                        TKindOrder::UpDownAfterTrackBar);
}

bool TTenaxPanel::SaveComponents(const std::string& FileName, TComponent* Form, bool DialogsOnly,
                                 bool DeleteFirst, bool ApplyExclusion, TKindOrder Order) {
  FErrorDetail.clear();
  bool result = true;
  // No form or an empty one counts as success, but with DeleteFirst the old state still goes.
  if (!Form || Form->ComponentCount() == 0) {
    if (DeleteFirst) DeleteIniFile(FileName);
    return true;
  }
  int errors = 0;  // failed open attempts count too
  const std::string root = Form->Name();
  // The outer semicolons give the first and last names a delimiter on both sides too: "A;B"
  // becomes ";A;B;".
  const std::string excludes = ApplyExclusion && !FExcludeComponents.empty()
                                   ? ";" + FExcludeComponents + ";"
                                   : std::string();
  TIniScope scope(*this);
  try {
    result = false;  // until the file is open
    // In place of deleting the file first: it is replaced whole once this save is complete.
    // Emptying it is the first write, so a file that cannot be written fails to open.
    auto prepare = [this, DeleteFirst, &root, Form](TIniFile& ini) {
      // The callback notes the section of each rich edit the form owns, whether or not the walk
      // below will write it.
      BeginSave(ini, root, !DeleteFirst, [&] {
        for (int i = 0; i < Form->ComponentCount(); ++i)
          if (KindsOf(*Form->Components(i)) & kRichEdit)
            RememberSideFile(ini, root + "\\" + Form->Components(i)->Name());
      });
    };
    if (!OpenIniFile(FileName, errors, OpenFailure, true, prepare)) {
      AppendErrorCount(false, errors);
      return false;
    }
    result = true;
    FIniFile->EraseSection(root);
    FIniFile->WriteString(root, st::SavedKey, "1");
    for (int i = 0; i < Form->ComponentCount(); ++i) {
      TComponent* c = Form->Components(i);
      // Skipped before its section is touched, so an excluded component keeps whatever a retained
      // file already holds for it.
      if (Excluded(excludes, c->Name())) continue;
      if (DialogsOnly && !IsDialog(c)) continue;
      try {
        // A component Edit1 on Form1 gets the section "Form1\Edit1"; both loads and saves build
        // the name this way, so renaming either one orphans its saved state.
        const std::string section = root + "\\" + c->Name();
        // Must stay ahead of EraseSection: at this point the section still has the entries of the
        // previous save.
        ReleaseSideFile(root, section, *c);
        FIniFile->EraseSection(section);
        FIniFile->WriteString(section, st::SavedKey, "1");
        if (auto* control = As<TControl>(*c, KindsOf(*c), kControl))
          WriteControlKeys(section, *control);
        WriteKindKeys(section, *c, Order, false);
      } catch (const Exception& e) {
        // A failure is recorded against this one component and the walk goes on; anything that is
        // not an Exception goes to the outer catch and abandons the whole save.
        ControlFailed(e, result, errors);
      }
    }
    // Inside the try, so that an exception while closing also ends in DiscardIniFile.
    CloseIniFile(result, errors);
  } catch (...) {
    DiscardIniFile();
    AppendErrorCount(result, errors);
    throw;
  }
  AppendErrorCount(result, errors);
  return result;
}

bool TTenaxPanel::LoadFormConfig(const std::string& FileName, TComponent* Form, bool DialogsOnly) {
  // Each run of the lambda starts afresh, since LoadFormConfigOnce clears FErrorDetail and opens
  // the file itself.
  return RestoreFromOneSave(FileName,
                            [&] { return LoadFormConfigOnce(FileName, Form, DialogsOnly); });
}

bool TTenaxPanel::LoadFormConfigOnce(const std::string& FileName, TComponent* Form,
                                     bool DialogsOnly) {
  FErrorDetail.clear();
  bool result = true;
  if (!Form) {
    MessageDlg("Must Finish Creating the Form before you Load its config", mtError, {mbOK});
    return true;
  }
  if (Form->ComponentCount() == 0) return true;
  int errors = 0;
  const std::string root = Form->Name();
  const std::string excludes =
      FExcludeComponents.empty() ? std::string() : ";" + FExcludeComponents + ";";
  TIniScope scope(*this);
  try {
    // If opening throws, the catch below then reports a failed load rather than a good one.
    result = false;  // until the file is open
    if (!OpenIniFile(FileName, errors, OpenFailure, false)) {
      AppendErrorCount(false, errors);
      return false;
    }
    result = true;
    // Every save writes this key to the root section first, so without it the file holds no state
    // for this form and no component is touched.
    if (!FIniFile->ReadBool(root, st::SavedKey, false)) {
      FIniFile.reset();
      FErrorDetail = "Not Saved";
      AppendErrorCount(false, errors);
      return false;
    }
    for (int i = 0; i < Form->ComponentCount(); ++i) {
      try {
        TComponent* c = Form->Components(i);
        if (Excluded(excludes, c->Name())) continue;
        const std::string section = root + "\\" + c->Name();
        // A component with no saved section, such as one added to the form since the save, keeps
        // its present state.
        if (!FIniFile->ReadBool(section, st::SavedKey, false)) continue;
        if (DialogsOnly && !IsDialog(c)) continue;
        const std::uint32_t kinds = KindsOf(*c);
        if (auto* control = As<TControl>(*c, kinds, kControl)) ReadControlKeys(section, *control);
        ReadKindKeys(section, *c, 7);
        if (FSaveDialogs) {
          if (auto* d = As<TColorDialog>(*c, kinds, kColorDialog))
            d->SetColor(FIniFile->ReadInteger(section, "Color", 0));
          if (auto* d = As<TFontDialog>(*c, kinds, kFontDialog)) ReadFontDialog(section, *d);
        }
      } catch (const Exception& e) {
        ControlFailed(e, result, errors);
      }
    }
    // Needs the file still open, and can still turn the result, so it comes before the reset.
    CheckSideFilesCurrent(result, errors);
  } catch (...) {
    FIniFile.reset();
    AppendErrorCount(result, errors);
    throw;
  }
  FIniFile.reset();
  AppendErrorCount(result, errors);
  return result;
}
