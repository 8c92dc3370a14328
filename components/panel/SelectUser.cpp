// Choosing, adding and deleting users through the selection dialog.
#include "panel/SelectF.h"
#include "panel/TenaxPanel.h"
#include "state/Users.h"

namespace {
void FillList(TListBox& list, const TStrings& names) {
  list.Items().Assign(names);
  list.SetItemIndex(-1);
}
}  // namespace

void TTenaxPanel::SelectUser() {
  SaveConfig();
  // The dialog is freed however this ends; a selection run from a handler of another one's
  // dialog gives that one its dialog back.
  struct TDialogLifetime {
    TSelectF*& Dialog;
    TSelectF* Outer;
    ~TDialogLifetime() {
      TComponent::Free(Dialog);
      Dialog = Outer;
    }
  } lifetime{FSelectDialog, FSelectDialog};
  FSelectDialog = new TSelectF(Application ? Application->MainForm() : nullptr);
  TSelectF& d = *FSelectDialog;
  if (!FAllowUserSelectMods)
    for (TControl* c :
         std::initializer_list<TControl*>{d.DeleteButton, d.Edit1, d.Edit2, d.Label1, d.Label2})
      c->SetVisible(false);
  FillList(*d.SelList, FUserNames);
  d.Edit1->OnKeyUp = [this](TObject* s, std::uint16_t& k, TShiftState sh) {
    UserNameKeyUp(s, k, sh);
  };
  d.Edit2->OnKeyUp = [this](TObject* s, std::uint16_t& k, TShiftState sh) {
    FileNameKeyUp(s, k, sh);
  };
  d.AddButton->OnClick = [this](TObject* s) { AddUserClick(s); };
  d.DeleteButton->OnClick = [this](TObject* s) { DeleteUserClick(s); };
  d.BitBtn1->OnClick = [this](TObject* s) { OKClick(s); };
  d.SelList->OnDblClick = [this](TObject* s) { SelListDblClick(s); };
  if (FUserIndex >= 0 && FUserIndex < d.SelList->Items().Count())
    d.SelList->SetItemIndex(FUserIndex);
  if (d.ShowModal() != mrOk) return;
  SetUserIndex(d.SelList->ItemIndex());
  LoadConfig();
  if (FUserIndex >= 0 && FUserIndex < FUserNames.Count())
    if (TPanel* names = UserNamePanel()) names->SetCaption(FUserNames.Get(FUserIndex));
}

// The dialog's reactions do nothing while no dialog is showing (a handler kept and called
// later, or called directly).
void TTenaxPanel::UserNameKeyUp(TObject*, std::uint16_t&, TShiftState) {
  if (!FSelectDialog) return;
  // The name without blanks, and without anything that would make it a path.
  FSelectDialog->Edit2->SetText(Tenax::state::FileNameFromUserName(FSelectDialog->Edit1->Text()));
}

void TTenaxPanel::FileNameKeyUp(TObject*, std::uint16_t&, TShiftState) {
  // A file name to add is there: offer to add it.
  if (FSelectDialog && !FSelectDialog->Edit2->Text().empty())
    FSelectDialog->AddButton->SetVisible(true);
}

void TTenaxPanel::OKClick(TObject*) {
  if (!FSelectDialog) return;
  TSelectF& d = *FSelectDialog;
  if (!d.Edit1->Text().empty()) {
    d.AddButton->SetVisible(true);
    d.Edit2->SetFocus();
    d.Edit2->SelectAll();
    return;
  }
  d.SetModalResult(mrOk);
}

void TTenaxPanel::AddUserClick(TObject*) {
  if (!FSelectDialog) return;
  TSelectF& d = *FSelectDialog;
  if (d.Edit2->Text().empty()) {
    MessageDlg(
        "You must Enter the \"New User's File Name\".\rThis file name is used to store the User's "
        "configuration",
        mtError, {mbOK});
    d.Edit2->SetFocus();
    return;
  }
  if (const std::string problem = Tenax::state::UserEntryProblem(d.Edit1->Text(), d.Edit2->Text());
      !problem.empty()) {
    MessageDlg(problem, mtError, {mbOK});
    d.Edit1->SetFocus();
    return;
  }
  if (const std::string file = Tenax::state::WithIniExtension(d.Edit2->Text());
      file != d.Edit2->Text())
    d.Edit2->SetText(file);
  if (!AddUser(d.Edit1->Text(), d.Edit2->Text())) {
    d.Edit2->SetFocus();
    return;
  }
  MessageDlg(d.Edit1->Text() + " Has been added", mtInformation, {mbOK});
  FillList(*d.SelList, FUserNames);
  d.Edit2->SetText("");
  d.Edit1->SetText("");
  d.SelList->SetFocus();
}

void TTenaxPanel::DeleteUserClick(TObject*) {
  if (!FSelectDialog) return;
  TListBox& list = *FSelectDialog->SelList;
  const int i = list.ItemIndex();
  if (i < 0) return;
  list.Items().Delete(i);
  if (i < FUserNames.Count()) FUserNames.Delete(i);
  if (i < FUserINIFileNames.Count()) FUserINIFileNames.Delete(i);
}

void TTenaxPanel::SelListDblClick(TObject*) {
  if (FSelectDialog) FSelectDialog->SetModalResult(mrOk);
}
