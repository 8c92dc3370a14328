// The user selection dialog, driven through the modal responder, and two users keeping their
// own state across switches and restarts.
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

#include "PanelFixture.h"

namespace {

using V = std::vector<std::string>;

void SendKey(TControl* target, QEvent::Type type, int key, const QString& text = {}) {
  QKeyEvent event(type, key, Qt::NoModifier, text);
  QApplication::sendEvent(target->Handle(), &event);
}

// Types Text into Edit, each key released as a person would.
void Type(TEdit* edit, const std::string& text) {
  for (char c : text) {
    edit->SetText(edit->Text() + c);
    SendKey(edit, QEvent::KeyRelease, QChar(c).toUpper().unicode(), QString(QChar(c)));
  }
}

void DoubleClick(TListBox* list, int row) {
  // The first click of the two chooses the row.
  list->SetItemIndex(row);
  auto* w = static_cast<QListWidget*>(list->Handle());
  Q_EMIT w->itemDoubleClicked(w->item(row));
}

struct SelectUser : PanelFixture {
  TForm* main = nullptr;
  TPanel* names = nullptr;
  TEdit* edit = nullptr;
  TScriptedResponder responder;
  // What the dialog looked like when it opened.
  std::vector<std::string> shownList;
  int shownIndex = -2;

  SelectUser() {
    Application->CreateForm(main);
    names = Add<TPanel>(form, "TenaxUserName");
    edit = Add<TEdit>(panel, "Edit1");
    panel->SetUserINIFileNames(TStringList(V{"Default.INI", "Anne.INI", "Bob.INI"}));
    panel->SetUserNames(TStringList(V{"Default", "Anne", "Bob"}));
    panel->SetUserIndex(0);
    names->SetCaption("Default");
  }
  ~SelectUser() override { TComponent::Free(main); }

  // Runs SelectUser with Script working the dialog.
  void Run(std::function<TModalResult(TSelectF&)> Script) {
    responder.OnShowModal = [this, Script](TCustomForm& f) {
      auto& d = dynamic_cast<TSelectF&>(f);
      shownList = d.SelList->Items().ToVector();
      shownIndex = d.SelList->ItemIndex();
      return Script(d);
    };
    const int owned = main->ComponentCount();
    panel->SelectUser();
    EXPECT_EQ(main->ComponentCount(), owned) << "the dialog is freed";
  }
  std::vector<std::string> Files() const { return panel->UserINIFileNames().ToVector(); }
  std::vector<std::string> People() const { return panel->UserNames().ToVector(); }
};

}  // namespace

TEST_F(SelectUser, ConfirmingAnotherUserSavesTheOldAndRestoresTheNew) {
  SetStateFile("[Form1]\nSAVED=1\n[Form1\\Edit1]\nSAVED=1\nTEXT=Anne's\n", "Anne.INI");
  edit->SetText("Default's");
  Run([](TSelectF& d) {
    EXPECT_FALSE(d.AddButton->Visible());
    EXPECT_TRUE(d.DeleteButton->Visible() && d.Edit1->Visible() && d.Edit2->Visible() &&
                d.Label1->Visible() && d.Label2->Visible());
    d.SelList->SetItemIndex(1);
    d.BitBtn1->Click();  // Edit1 is empty: OK closes
    return mrNone;
  });
  EXPECT_EQ(responder.ModalForms, V{"SelectF"});
  EXPECT_EQ(shownList, (V{"Default", "Anne", "Bob"}));
  EXPECT_EQ(shownIndex, 0);
  EXPECT_EQ(Key("Form1\\Edit1", "TEXT", "Default.INI"), "Default's");
  EXPECT_EQ(panel->UserIndex(), 1);
  EXPECT_EQ(panel->INIFileName(), "Anne.INI");
  EXPECT_EQ(edit->Text(), "Anne's");
  EXPECT_EQ(names->Caption(), "Anne");
  EXPECT_FALSE(StateFileExists("master.ini"));
  EXPECT_TRUE(responder.Messages.empty());
}

TEST_F(SelectUser, CancelEscCloseBoxAndDoubleClick) {
  const std::vector<std::pair<const char*, std::function<TModalResult(TSelectF&)>>> ways = {
      {"Cancel button",
       [](TSelectF& d) {
         d.BitBtn2->Click();
         return mrNone;
       }},
      {"Esc",
       [](TSelectF& d) {
         SendKey(&d, QEvent::KeyPress, Qt::Key_Escape);
         return mrNone;
       }},
      {"close box",
       [](TSelectF& d) {
         d.Close();
         return mrNone;
       }},
  };
  for (const auto& [name, way] : ways) {
    edit->SetText(std::string("before ") + name);
    Run([&, &way = way](TSelectF& d) {  // a structured binding is captured by name (clang 14)
      d.SelList->SetItemIndex(2);
      return way(d);
    });
    EXPECT_EQ(panel->UserIndex(), 0) << name;
    EXPECT_EQ(panel->INIFileName(), "Default.INI") << name;
    EXPECT_EQ(Key("Form1\\Edit1", "TEXT", "Default.INI"), std::string("before ") + name);
  }
  // A double click confirms its entry, even while a new name is being typed.
  Run([](TSelectF& d) {
    d.Edit1->SetText("typing");
    DoubleClick(d.SelList, 2);
    return mrNone;
  });
  EXPECT_EQ(panel->UserIndex(), 2);
  EXPECT_EQ(names->Caption(), "Bob");
}

TEST_F(SelectUser, AddingUsers) {
  std::string editShownWithMessage;
  Run([&](TSelectF& d) {
    Type(d.Edit1, "Night Shift");
    EXPECT_EQ(d.Edit2->Text(), "NightShift");
    EXPECT_FALSE(d.AddButton->Visible());
    // Enter with a name typed leads on to the file name instead of closing.
    SendKey(&d, QEvent::KeyPress, Qt::Key_Return);
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_TRUE(d.AddButton->Visible());
    d.AddButton->Click();
    EXPECT_EQ(d.SelList->Items().ToVector(), (V{"Default", "Anne", "Bob", "Night Shift"}));
    EXPECT_EQ(d.SelList->ItemIndex(), -1);
    EXPECT_EQ(d.Edit1->Text() + d.Edit2->Text(), "");
    EXPECT_TRUE(d.AddButton->Visible());

    // A file name without a dot gets ".INI", shown in the field until it is cleared.
    responder.OnMessage = [&](const TScriptedResponder::TShownMessage& m) {
      if (m.Text == "Data Has been added") editShownWithMessage = d.Edit2->Text();
      return mrOk;
    };
    d.Edit1->SetText("Data");
    Type(d.Edit2, "data");
    d.AddButton->Click();
    // No file name: refused with an error, nothing added.
    d.Edit1->SetText("Nameless");
    d.AddButton->Click();
    return mrCancel;  // additions stay
  });
  EXPECT_EQ(editShownWithMessage, "data.INI");
  EXPECT_EQ(People(), (V{"Default", "Anne", "Bob", "Night Shift", "Data"}));
  EXPECT_EQ(Files(), (V{"Default.INI", "Anne.INI", "Bob.INI", "NightShift.INI", "data.INI"}));
  ASSERT_EQ(responder.Messages.size(), 3u);
  EXPECT_EQ(responder.Messages[0].Text, "Night Shift Has been added");
  EXPECT_EQ(responder.Messages[0].DlgType, mtInformation);
  EXPECT_EQ(responder.Messages[1].Text, "Data Has been added");
  EXPECT_EQ(responder.Messages[2].Text,
            "You must Enter the \"New User's File Name\".\rThis file name is used to store the "
            "User's configuration");
  EXPECT_EQ(responder.Messages[2].DlgType, mtError);
  EXPECT_EQ(panel->UserIndex(), 0);
}

TEST_F(SelectUser, DeletingUsers) {
  panel->SetUserNames(TStringList(V{"Default", "Anne", "Bob", "Extra"}));
  Run([](TSelectF& d) {
    d.SelList->SetItemIndex(-1);
    d.DeleteButton->Click();  // nothing selected: nothing deleted
    EXPECT_EQ(d.SelList->Items().Count(), 4);
    d.SelList->SetItemIndex(3);
    d.DeleteButton->Click();  // only the names have an entry there
    d.SelList->SetItemIndex(0);
    d.DeleteButton->Click();  // the current user
    EXPECT_EQ(d.SelList->Items().ToVector(), (V{"Anne", "Bob"}));
    // No other user is chosen in its place.
    EXPECT_EQ(d.SelList->ItemIndex(), -1);
    return mrCancel;
  });
  EXPECT_EQ(People(), (V{"Anne", "Bob"}));
  EXPECT_EQ(Files(), (V{"Anne.INI", "Bob.INI"}));
  // The index now points at whoever has it; the file name stays until the index is set again.
  EXPECT_EQ(panel->UserIndex(), 0);
  EXPECT_EQ(panel->INIFileName(), "Default.INI");
  EXPECT_TRUE(responder.Messages.empty());
}

TEST_F(SelectUser, ConfirmingWithNothingSelected) {
  SetStateFile("[Form1]\nSAVED=1\n[Form1\\Edit1]\nSAVED=1\nTEXT=restored\n", "Default.INI");
  Run([](TSelectF& d) {
    d.SelList->SetItemIndex(-1);
    d.BitBtn1->Click();
    return mrNone;
  });
  EXPECT_EQ(panel->UserIndex(), -1);
  EXPECT_EQ(panel->INIFileName(), "Default.INI");
  EXPECT_EQ(names->Caption(), "Default");
}

TEST_F(SelectUser, WithoutModsOnlyTheChoiceIsOffered) {
  panel->SetAllowUserSelectMods(false);
  Run([](TSelectF& d) {
    for (TControl* c : std::initializer_list<TControl*>{d.DeleteButton, d.Edit1, d.Edit2, d.Label1,
                                                        d.Label2, d.AddButton})
      EXPECT_FALSE(c->Visible()) << c->Name();
    EXPECT_TRUE(d.SelList->Visible() && d.BitBtn1->Visible() && d.BitBtn2->Visible());
    d.SelList->SetItemIndex(1);
    SendKey(&d, QEvent::KeyPress, Qt::Key_Return);
    return mrNone;
  });
  EXPECT_EQ(panel->UserIndex(), 1);
}

TEST_F(SelectUser, FailedSaveShowsNoDialog) {
  std::filesystem::create_directory(dir.Path() / "Default.INI");
  ASSERT_TRUE(panel->raiseExceptions());
  EXPECT_THROW(panel->SelectUser(), EFOpenError);
  EXPECT_TRUE(responder.ModalForms.empty());
}

// --- two users across restarts ---

namespace {

// One run of a small application: the form is shown (restoring), worked and hidden (saving).
void UsersRun(const std::string& folder, int run) {
  SetWindowsDirectory(folder);
  FirstShow = true;
  TScriptedResponder responder;
  auto* form = new TForm(nullptr);
  form->SetName("Form1");
  auto* panel = new TTenaxPanel(form);
  panel->SetName("TenaxPanel1");
  panel->SetParent(form);
  panel->SetMasterFileName("master.ini");
  panel->SetUserINIFileNames(TStringList(V{"Default.INI", "Anne.INI"}));
  panel->SetUserNames(TStringList(V{"Default", "Anne"}));
  panel->SetUserIndex(0);
  auto* names = new TPanel(form);
  names->SetName("TenaxUserName");
  auto* edit = new TEdit(form);
  edit->SetName("Edit1");
  edit->SetParent(panel);
  auto* check = new TCheckBox(form);
  check->SetName("CheckBox1");
  check->SetParent(panel);
  auto choose = [&](int user) {
    responder.OnShowModal = [user](TCustomForm& f) {
      auto& d = dynamic_cast<TSelectF&>(f);
      d.SelList->SetItemIndex(user);
      return mrOk;
    };
    panel->SelectUser();
  };
  auto expect = [&](const std::string& text, bool checked, const std::string& user) {
    EXPECT_EQ(edit->Text(), text);
    EXPECT_EQ(check->Checked(), checked);
    EXPECT_EQ(names->Caption(), user);
  };

  form->Show();
  if (run == 1) {
    EXPECT_EQ(panel->ErrorDetail(), "Not SavedNo. Errors : 0.  ");
    edit->SetText("Default's text");
    choose(1);
    edit->SetText("Anne's text");
    check->SetChecked(true);
    choose(0);
    expect("Default's text", false, "Default");
    choose(1);
    expect("Anne's text", true, "Anne");
  } else {
    // The master file brought back Anne as the current user, and her state with her.
    EXPECT_EQ(panel->UserIndex(), 1);
    expect("Anne's text", true, "Anne");
    choose(0);
    expect("Default's text", false, "Default");
  }
  TComponent::Free(form);  // hides the form, which saves
}

}  // namespace

TEST(SelectUserChild, Run) {
  const char* arg = getenv("TENAX_USERS_RUN");
  if (!arg) GTEST_SKIP();
  const std::string value = arg;
  UsersRun(value.substr(2), value[0] - '0');
}

TEST(SelectUserRestart, TwoUsersKeepTheirStateAcrossRestarts) {
  TempDir dir;
  EXPECT_EQ(RunChildTest("SelectUserChild.Run", "TENAX_USERS_RUN", "1:" + dir.Path().string()), 0);
  EXPECT_EQ(RunChildTest("SelectUserChild.Run", "TENAX_USERS_RUN", "2:" + dir.Path().string()), 0);
  TIniFile master(dir.File("master.ini"));
  EXPECT_EQ(master.ReadInteger("Form1\\TenaxPanel1", "USERINDEX", -2), 0);
  EXPECT_EQ(master.ReadString("Form1\\TenaxPanel1", "INIFILENAME", ""), "Default.INI");
}
