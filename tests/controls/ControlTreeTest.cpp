// The control tree: child order, ownership and destruction, reading state, colours, fonts.
#include <gtest/gtest.h>

#include <QWidget>

#include "Platform.h"

namespace {

std::vector<std::string> ChildNames(const TWinControl& parent) {
  std::vector<std::string> names;
  for (int i = 0; i < parent.ControlCount(); ++i) names.push_back(parent.Controls(i)->Name());
  return names;
}

// Owner and parent are separate: the owner destroys the control, the parent lists it among its
// children. Tests therefore never delete the returned pointer themselves, and can give a control
// an owner that is not its parent.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const std::string& name) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  return c;
}

}  // namespace

// The controls go in as Edit1, Label1, CheckBox1, Speed1, Label2. The labels and the speed button
// have no window and form the first group, the edit and the check box the second; each group keeps
// its insertion order.
TEST(ControlTree, NonWindowedChildrenComeFirstThenWindowedInInsertionOrder) {
  TForm form(nullptr);
  auto* panel = Make<TPanel>(&form, &form, "Panel1");
  Make<TEdit>(&form, panel, "Edit1");
  Make<TLabel>(&form, panel, "Label1");
  Make<TCheckBox>(&form, panel, "CheckBox1");
  Make<TSpeedButton>(&form, panel, "Speed1");
  Make<TLabel>(&form, panel, "Label2");
  EXPECT_EQ(ChildNames(*panel),
            (std::vector<std::string>{"Label1", "Speed1", "Label2", "Edit1", "CheckBox1"}));

  // Moving a control to another parent takes it off the first list.
  auto* box = Make<TGroupBox>(&form, panel, "Box");
  // Index 3 is Edit1: the three controls without a window take 0 to 2, and Box was added behind
  // CheckBox1.
  panel->Controls(3)->SetParent(box);
  EXPECT_EQ(ChildNames(*panel),
            (std::vector<std::string>{"Label1", "Speed1", "Label2", "CheckBox1", "Box"}));
  EXPECT_EQ(ChildNames(*box), (std::vector<std::string>{"Edit1"}));
  // The Qt widgets must follow the move as well, not just the control lists.
  EXPECT_EQ(box->Controls(0)->Handle()->parentWidget(), box->Handle());
  // Box already sits in the panel, so this would make the panel its own ancestor; it is refused
  // with an exception.
  EXPECT_THROW(panel->SetParent(box), EInvalidOperation);
}

TEST(ControlTree, DestroyingAControlTakesItOutOfParentAndOwner) {
  TForm form(nullptr);
  auto* panel = Make<TPanel>(&form, &form, "Panel1");
  auto* edit = Make<TEdit>(&form, panel, "Edit1");
  Make<TEdit>(&form, panel, "Edit2");
  TComponent::Free(edit);
  EXPECT_EQ(ChildNames(*panel), (std::vector<std::string>{"Edit2"}));
  // Panel1 and Edit2 are left; the freed edit has also removed itself from its owner.
  EXPECT_EQ(form.ComponentCount(), 2);

  // A container owned elsewhere takes its children with it.
  TForm other(nullptr);
  auto* box = Make<TGroupBox>(&other, &form, "Box");
  Make<TEdit>(&form, box, "Inner");
  // Inner belongs to the form but sits in Box, which belongs to the other form. Freeing Box must
  // destroy Inner too and take it off the form's list, so the count drops from 3 back to 2.
  TComponent::Free(box);
  EXPECT_EQ(form.ComponentCount(), 2);
}

TEST(ControlTree, DefaultColoursAreTheSystemColours) {
  TForm form(nullptr);
  auto* edit = Make<TEdit>(&form, &form, "E");
  auto* check = Make<TCheckBox>(&form, &form, "C");
  EXPECT_EQ(edit->Color(), clWindow);
  EXPECT_EQ(check->Color(), clBtnFace);
  EXPECT_EQ(edit->Font().Color(), clWindowText);
  EXPECT_EQ(edit->Font().Name(), "MS Sans Serif");
  EXPECT_EQ(edit->Font().Height(), -11);
  EXPECT_EQ(edit->Font().PixelsPerInch(), 96);

  // A colour set is kept as given, system colours included, and drawn through the palette.
  check->SetColor(clAqua);
  EXPECT_EQ(check->Color(), clAqua);
  EXPECT_EQ(check->Handle()->palette().color(QPalette::Window), QColor(0, 255, 255));
  check->SetColor(clWindow);
  // This is 0x80000005 read as a signed 32-bit number: the high bit marks a system colour and 5 is
  // its index. The control returns that marker, not the RGB value it currently stands for.
  EXPECT_EQ(check->Color(), -2147483643);
}

TEST(ControlTree, FontChangesReachTheWidget) {
  TForm form(nullptr);
  auto* label = Make<TLabel>(&form, &form, "L");
  label->Font().SetName("Verdana");
  label->Font().SetHeight(-64);
  label->Font().SetStyle({fsBold});
  // The font is read after all three changes. A negative height gives the pixel size by its
  // magnitude, so -64 becomes 64. QFont::family() returns the requested family, so the check holds
  // even where Verdana is not installed.
  const QFont f = label->Handle()->font();
  EXPECT_EQ(f.family(), "Verdana");
  EXPECT_EQ(f.pixelSize(), 64);
  EXPECT_TRUE(f.bold());
  EXPECT_EQ(label->Font().Name(), "Verdana") << "the stored name stays, installed or not";
}

namespace {
// Records whether its stored properties were applied in the reading state.
class ReadingProbe : public TEdit {
 public:
  using TEdit::TEdit;
  // The state is recorded at the moment of the call, since the reading state is over by the time
  // the test can look.
  void SetProbe(int v) {
    value = v;
    readingWhenSet = ComponentState().Contains(csReading);
  }
  void Loaded() override {
    TEdit::Loaded();
    // True only if Loaded() runs after the test has set the flag behind peerExists; the null test
    // covers a probe that was given no flag.
    loadedAfterAll = peerExists && *peerExists;
  }
  int value = 0;
  bool readingWhenSet = false;
  bool loadedAfterAll = false;
  const bool* peerExists = nullptr;
};
}  // namespace

TEST(ControlTree, FormReaderAppliesPropertiesInTheReadingStateThenLoadsAll) {
  TForm form(nullptr);
  bool secondCreated = false;
  int clicks = 0;
  ReadingProbe* probe = nullptr;
  {
    // The inner block matters: Loaded() is expected to see secondCreated true, and after that
    // assignment only the reader's destructor is left to run. Loading is thus finished by the end
    // of the block, for all the controls together.
    TFormReader reader(form);
    probe = reader.Add<ReadingProbe>(&form, "Probe", [&](ReadingProbe& p) {
      p.SetProbe(7);
      p.peerExists = &secondCreated;
    });
    reader.Add<TCheckBox>(&form, "Check", [&](TCheckBox& c) {
      // The handler is installed before the value is set, so a click raised during reading would
      // be counted.
      c.OnClick = [&](TObject*) { ++clicks; };
      c.SetChecked(true);  // a stored value: no click while the form is read
    });
    secondCreated = true;
  }
  EXPECT_EQ(probe->value, 7);
  EXPECT_TRUE(probe->readingWhenSet);
  EXPECT_FALSE(probe->ComponentState().Contains(csReading));
  EXPECT_FALSE(probe->ComponentState().Contains(csLoading));
  EXPECT_TRUE(probe->loadedAfterAll);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(probe->Name(), "Probe");
  EXPECT_EQ(probe->Parent(), &form);
}

TEST(ControlTree, RadioGroupItemsAreUnnamedChildButtons) {
  TForm form(nullptr);
  auto* group = Make<TRadioGroup>(&form, &form, "RadioGroup1");
  int clicks = 0;
  group->OnClick = [&](TObject*) { ++clicks; };
  group->Items().SetText("Coffee\nTea\nScones");
  ASSERT_EQ(group->ControlCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(group->Controls(i)->Name(), "");
    EXPECT_EQ(group->Controls(i)->Owner(), group);
    EXPECT_NE(dynamic_cast<TRadioButton*>(group->Controls(i)), nullptr);
  }
  EXPECT_EQ(group->Controls(1)->Caption(), "Tea");
  EXPECT_EQ(group->ItemIndex(), -1);
  group->SetItemIndex(2);
  EXPECT_EQ(group->ItemIndex(), 2);
  // Setting the index from code raises one click for the group, although the item's button changes
  // as well.
  EXPECT_EQ(clicks, 1);
  group->SetItemIndex(-1);
  EXPECT_EQ(group->ItemIndex(), -1);
  group->Items().Delete(0);
  EXPECT_EQ(group->ControlCount(), 2);
  // After the deletion Tea and Scones hold indexes 0 and 1, so the new item's button is at 2.
  group->Items().Add("Coffee & Tea");  // an item's "&" is text, not a shortcut mark
  EXPECT_EQ(group->Controls(2)->Caption(), "Coffee & Tea");
}

// Code that picks controls by dynamic_cast depends on these relations. The objects are owned by
// the form, which frees them, so the bare new expressions do not leak.
TEST(ControlTree, ClassTestsHoldForDerivedClasses) {
  TForm form(nullptr);
  EXPECT_NE(dynamic_cast<TCustomComboBox*>(new TDriveComboBox(&form)), nullptr);
  EXPECT_NE(dynamic_cast<TCustomListBox*>(new TCheckListBox(&form)), nullptr);
  EXPECT_NE(dynamic_cast<TCustomCheckBox*>(new TCheckBox(&form)), nullptr);
  // A radio button must not pass as a check box. The cast starts from TControl, the common base,
  // so the answer comes from the object's run-time class.
  EXPECT_EQ(dynamic_cast<TCustomCheckBox*>(static_cast<TControl*>(new TRadioButton(&form))), nullptr);
  EXPECT_NE(dynamic_cast<TCustomRadioGroup*>(new TRadioGroup(&form)), nullptr);
  EXPECT_NE(dynamic_cast<TCustomGroupBox*>(new TRadioGroup(&form)), nullptr);
  EXPECT_NE(dynamic_cast<TCustomEdit*>(new TMaskEdit(&form)), nullptr);
  auto* rich = static_cast<TControl*>(new TRichEdit(&form));
  EXPECT_EQ(dynamic_cast<TMemo*>(rich), nullptr) << "a rich edit is no memo";
  EXPECT_NE(dynamic_cast<TCustomMemo*>(rich), nullptr);
  EXPECT_NE(dynamic_cast<TButton*>(new TBitBtn(&form)), nullptr);
  // Controls without a window are the ones a parent lists first, as the child order test expects.
  EXPECT_FALSE((new TSpeedButton(&form))->IsWindowed());
  EXPECT_FALSE((new TLabel(&form))->IsWindowed());
}
