/*
 * Builds the user selection dialog in code: the form's own name, caption and bounds first, then
 * its nine controls, each set up by a small function and kept in a public member. No handler is
 * attached and the list stays empty here. TTenaxPanel::SelectUser does both before it shows the
 * dialog.
 */
#include "panel/SelectF.h"

TSelectF::TSelectF(TComponent* AOwner) : TForm(AOwner) {
  TFormReader reader(*this);
  reader.Root([this] {
    SetName("SelectF");
    SetCaption("Select User's Configuration");
    SetBounds(117, 105, 457, 325);
  });
  Label1 = reader.Add<TLabel>(this, "Label1", [](TLabel& l) {
    l.SetBounds(32, 238, 47, 13);
    l.SetCaption("New User");
  });
  Label2 = reader.Add<TLabel>(this, "Label2", [](TLabel& l) {
    l.SetBounds(173, 238, 104, 13);
    l.SetCaption("New User's File Name");
  });
  SelList = reader.Add<TListBox>(this, "SelList", [](TListBox& l) {
    l.SetBounds(48, 24, 289, 161);
    l.SetTabOrder(0);
  });
  BitBtn1 = reader.Add<TBitBtn>(this, "BitBtn1", [](TBitBtn& b) {
    b.SetBounds(56, 200, 75, 25);
    b.SetCaption("&OK");
    // Enter presses this button. Closing is left to OKClick, which keeps the dialog open while
    // Edit1 holds a name.
    b.SetDefault(true);
    b.SetGlyph(bgOK);
    b.SetTabOrder(1);
  });
  BitBtn2 = reader.Add<TBitBtn>(this, "BitBtn2", [](TBitBtn& b) {
    b.SetBounds(168, 200, 75, 25);
    b.SetCaption("&Cancel");
    b.SetKind(bkCancel);
    b.SetTabOrder(2);
  });
  Edit1 = reader.Add<TEdit>(this, "Edit1", [](TEdit& e) {
    e.SetBounds(32, 256, 121, 21);
    e.SetTabOrder(3);
  });
  Edit2 = reader.Add<TEdit>(this, "Edit2", [](TEdit& e) {
    e.SetBounds(173, 256, 121, 21);
    e.SetTabOrder(4);
  });
  AddButton = reader.Add<TBitBtn>(this, "AddButton", [](TBitBtn& b) {
    b.SetBounds(312, 256, 121, 25);
    b.SetCaption("&Add New User");
    // Hidden until FileNameKeyUp finds a file name or OKClick finds a name not yet added.
    b.SetVisible(false);
    b.SetGlyph(bgAdd);
    b.SetTabOrder(5);
  });
  DeleteButton = reader.Add<TBitBtn>(this, "DeleteButton", [](TBitBtn& b) {
    b.SetBounds(312, 200, 121, 25);
    b.SetCaption("Delete User");
    b.SetGlyph(bgDelete);
    b.SetTabOrder(6);
  });
}
