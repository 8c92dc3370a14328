/*
 * Builds the main form control by control in its constructor and answers its buttons. The controls
 * are kept in members, and later ones take earlier ones as parents, so construction follows the
 * nesting: panel, page control, tab sheets, their contents. The handlers then work through these
 * members: the Employees tab's buttons change a count and its date, the font handlers share
 * FontDialog1, and Button1Click walks through several pages and reports their values. The preview
 * form is reached through a global that may still be null.
 */
#include "MainForm.h"

#include "FontForm.h"

// Both pointers stay null until main hands them to Application->CreateForm, Form1 first and
// FontForm second, so code running in between sees a main form without a preview.
TForm1* Form1 = nullptr;
TFontForm* FontForm = nullptr;

void ShowInfo(const std::string& Text) { MessageDlg(Text, mtInformation, {mbOK}); }

namespace {
// Positions a control; a size left out keeps the control's own.
void Place(TControl& c, int left, int top, int width = -1, int height = -1) {
  // Only a negative size counts as left out; 0 would be passed on as a real size. Place(c, 208,
  // 32, 145), as for ComboBox1, sets the width to 145 and passes the control's present height
  // back.
  c.SetBounds(left, top, width < 0 ? c.Width() : width, height < 0 ? c.Height() : height);
}
}  // namespace

// Sets up the form itself, then adds the controls, parents first. The configuring lambdas capture
// helpers and parameters by reference, so they count on Add calling them before it returns, not
// keeping them for later.
TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  // Turns a member function into an event handler. The inner lambda copies this and the member
  // pointer, so it still works after the constructor has returned and the helper is gone, but only
  // as long as the form lives.
  auto on = [this](void (TForm1::*Handler)(TObject*)) {
    return [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
  };
  TFormReader r(*this);
  r.Root([this] {
    SetName("Form1");
    SetCaption("Form1");
    SetBounds(0, 89, 636, 450);
    SetWindowState(wsMaximized);
  });

  BuyLabel = r.Add<TLabel>(this, "BuyLabel", [](TLabel& l) {
    Place(l, 120, 312, 494, 78);
    l.SetCaption("That's Great!!");
    l.Font().SetName("Verdana");
    // By the VCL convention a negative height measures the characters themselves, without the
    // internal leading.
    l.Font().SetHeight(-64);
    l.Font().SetStyle({fsBold});
    l.Font().SetColor(clBlue);
    // Hidden until Button4Click shows it; no handler here hides it again.
    l.SetVisible(false);
  });

  TenaxPanel1 = r.Add<TTenaxPanel>(this, "TenaxPanel1", [](TTenaxPanel& p) {
    Place(p, 106, 8, 521, 321);
    p.SetCaption("TenaxPanel1");
    p.SetTabOrder(0);
    p.SetSaveVisible(true);
    p.SetSaveFonts(true);
    p.SetSaveDialogs(false);
    p.SetDoDialogs(true);
    p.SetraiseExceptions(true);
    p.SetAllowUserSelectMods(false);
    p.SetINIFileName("TenaxAll.Ini");
    p.SetMasterFileName("SunnyDay");
    // The two lists have three lines each and line up by position: index 0, selected below, stands
    // for "Default" and TenaxAll.Ini, the same name as given to SetINIFileName. An entry added to
    // one list needs its counterpart at the same place in the other.
    p.UserINIFileNames().SetText("TenaxAll.Ini\nDayShift.Ini\nNightShift.Ini");
    p.UserNames().SetText("Default\nDay Shift\nNight Shift");
    p.SetUserIndex(0);
  });
  TTenaxPanel* panel = TenaxPanel1;

  Label8 = r.Add<TLabel>(panel, "Label8", [](TLabel& l) {
    Place(l, 96, 272);
    l.SetCaption("User's Name:-");
  });
  PageControl1 = r.Add<TPageControl>(panel, "PageControl1",
                                     [](TPageControl& p) { Place(p, 32, 16, 441, 241); });
  // Reads PageControl1 when called, so the page control must already be created and stored in its
  // member.
  auto sheet = [&](const std::string& name, const std::string& caption) {
    return r.Add<TTabSheet>(PageControl1, name, [&](TTabSheet& t) { t.SetCaption(caption); });
  };

  TabSheet1 = sheet("TabSheet1", "TabSheet1");
  Label13 = r.Add<TLabel>(TabSheet1, "Label13", [](TLabel& l) {
    Place(l, 16, 136);
    l.SetCaption("Click here and Show Properties Button will demostrate  exhaustively");
  });
  Edit1 = r.Add<TEdit>(TabSheet1, "Edit1", [](TEdit& e) {
    Place(e, 16, 16, 121, 21);
    e.SetText("Edit1");
  });
  Memo1 = r.Add<TMemo>(TabSheet1, "Memo1", [](TMemo& m) {
    Place(m, 168, 24, 185, 89);
    m.Lines().SetText("Memo1");
  });
  ShowAll = r.Add<TCheckBox>(TabSheet1, "ShowAll", [](TCheckBox& c) {
    Place(c, 16, 152, 185, 17);
    c.SetCaption("Show All Properties");
    c.Font().SetHeight(-16);
    c.Font().SetStyle({fsBold});
    c.Font().SetColor(clBlack);
  });
  RadioButton1 = r.Add<TRadioButton>(TabSheet1, "RadioButton1", [](TRadioButton& b) {
    Place(b, 24, 64, 113, 17);
    b.SetCaption("RadioButton1");
  });
  RadioButton5 = r.Add<TRadioButton>(TabSheet1, "RadioButton5", [](TRadioButton& b) {
    Place(b, 24, 96, 113, 17);
    b.SetCaption("RadioButton5");
  });

  TabSheet2 = sheet("TabSheet2", "TabSheet2");
  ComboBox1 = r.Add<TComboBox>(TabSheet2, "ComboBox1", [](TComboBox& c) {
    Place(c, 208, 32, 145);
    c.Items().SetText("Carbon 14\nUranium 255\nNicotine\nPlutonium");
    c.SetText("ComboBox1");
  });
  GroupBox1 = r.Add<TGroupBox>(TabSheet2, "GroupBox1", [](TGroupBox& g) {
    Place(g, 8, 16, 185, 129);
    g.SetCaption("GroupBox1");
  });
  // Radio buttons exclude one another within one parent. With GroupBox1 as parent these two form a
  // set of their own, apart from RadioButton1 and RadioButton5 on TabSheet1 and RadioButton4 on
  // the form.
  RadioButton2 = r.Add<TRadioButton>(GroupBox1, "RadioButton2", [](TRadioButton& b) {
    Place(b, 24, 24);
    b.SetCaption("RadioButton2");
  });
  RadioButton3 = r.Add<TRadioButton>(GroupBox1, "RadioButton3", [](TRadioButton& b) {
    Place(b, 24, 48);
    b.SetCaption("RadioButton3");
  });
  CheckBox2 = r.Add<TCheckBox>(GroupBox1, "CheckBox2", [](TCheckBox& c) {
    Place(c, 24, 80, 97, 17);
    c.SetCaption("CheckBox2");
  });

  TabSheet3 = sheet("TabSheet3", "TabSheet3");
  RadioGroup1 = r.Add<TRadioGroup>(TabSheet3, "RadioGroup1", [](TRadioGroup& g) {
    Place(g, 16, 8, 185, 161);
    g.SetCaption("What Kind of afternoon tea");
    // The literals join into one string with an item per line, giving indexes 0 to 4. Button1Click
    // fetches the chosen text by that index, so index 1 is reported as "Coffee, Tea & Scones".
    g.Items().SetText(
        "Coffee & Tea\nCoffee, Tea & Scones\nSoftdrink, corial & cakes\n"
        "Full Afternoon Tea (Adult)\nChildren's Afternoon tea");
  });
  Edit2 = r.Add<TEdit>(TabSheet3, "Edit2", [](TEdit& e) {
    Place(e, 248, 152);
    e.SetText("Edit2");
  });
  DoTea = r.Add<TCheckBox>(TabSheet3, "DoTea", [&](TCheckBox& c) {
    Place(c, 232, 32, 145, 17);
    c.SetCaption("Provide Afternoon Tea");
    // Ticked before OnClick is set, so this assignment cannot run DoTeaClick. It agrees with
    // RadioGroup1, which nothing above has hidden.
    c.SetChecked(true);
    c.OnClick = on(&TForm1::DoTeaClick);
  });

  TabSheet4 = sheet("TabSheet4", "TabSheet4");
  Panel2 = r.Add<TPanel>(TabSheet4, "Panel2", [](TPanel& p) {
    Place(p, 24, 24, 393, 169);
    p.SetCaption("Panel2");
  });
  MaskEdit1 = r.Add<TMaskEdit>(Panel2, "MaskEdit1", [](TMaskEdit& e) {
    Place(e, 40, 16);
    e.SetText("MaskEdit1");
  });
  EditFields1 = r.Add<TEditFields>(Panel2, "EditFields1", [](TEditFields& e) {
    Place(e, 40, 56);
    e.SetText("EditFields1");
  });
  EditFields2 = r.Add<TEditFields>(Panel2, "EditFields2", [](TEditFields& e) {
    Place(e, 40, 96);
    e.SetText("EditFields2");
  });
  CheckListBox1 = r.Add<TCheckListBox>(Panel2, "CheckListBox1", [](TCheckListBox& c) {
    Place(c, 232, 24, 129, 129);
    // Lets an item take a third, grayed state besides checked and unchecked.
    c.SetAllowGrayed(true);
    c.Items().SetText(
        "Tents/poles/pegs/ropes\nSleeping Bags\nWarm Clothing\nWet weather gear\n"
        "Cooking Gear.. billies, matches\nFood");
  });

  TabSheet5 = sheet("TabSheet5", "TabSheet5");
  StringGrid1 = r.Add<TStringGrid>(TabSheet5, "StringGrid1", [](TStringGrid& g) {
    // Fills the page.
    Place(g, 0, 0, 433, 213);
    g.SetColCount(6);
    g.SetRowCount(8);
    // Each flag is cast to unsigned so that they can be joined with | into the one mask SetOptions
    // takes. goAlwaysShowEditor relies on goEditing, without which the cells have no editor to
    // show.
    g.SetOptions(static_cast<unsigned>(goFixedVertLine) | static_cast<unsigned>(goFixedHorzLine) |
                 static_cast<unsigned>(goVertLine) | static_cast<unsigned>(goHorzLine) |
                 static_cast<unsigned>(goRangeSelect) | static_cast<unsigned>(goEditing) |
                 static_cast<unsigned>(goAlwaysShowEditor));
  });

  PrintSettingTab = sheet("PrintSettingTab", "Print Settings");
  // Makes a label that doubles as a font setting: its own font is the stored choice. A click
  // passes the label to Label1Click as Sender, and Button1Click later copies the fonts of Label1
  // and Label2 to the preview.
  auto fontLabel = [&](const std::string& name, int top, const std::string& caption) {
    return r.Add<TLabel>(PrintSettingTab, name, [&](TLabel& l) {
      Place(l, 16, top);
      l.SetCaption(caption);
      l.SetColor(clWhite);
      l.Font().SetColor(clBlack);
      l.OnClick = on(&TForm1::Label1Click);
    });
  };
  // Sets no handler, so a click on one of the "<== Click to Change" hints does not reach
  // Label1Click; the label to the left of the hint has to be clicked.
  auto plainLabel = [&](const std::string& name, int left, int top, const std::string& caption) {
    return r.Add<TLabel>(PrintSettingTab, name, [&](TLabel& l) {
      Place(l, left, top);
      l.SetCaption(caption);
    });
  };
  Label1 = fontLabel("Label1", 104, "Font For Heading");
  Label2 = fontLabel("Label2", 136, "Font For Main Body");
  Label3 = fontLabel("Label3", 168, "Font For Footnotes");
  Label9 = plainLabel("Label9", 144, 104, "<== Click to Change");
  Label10 = plainLabel("Label10", 152, 136, "<== Click to Change");
  Label11 = plainLabel("Label11", 32, 24, "Print Speed");
  Label12 = plainLabel("Label12", 240, 24, "Pages To Print");
  Speed = r.Add<TTrackBar>(PrintSettingTab, "Speed", [](TTrackBar& t) {
    Place(t, 32, 48, 150, 45);
    t.SetOrientation(trHorizontal);
    t.SetFrequency(1);
    t.SetPosition(0);
    t.SetTickMarks(tmBottomRight);
    t.SetTickStyle(tsAuto);
  });
  UpDown1 = r.Add<TUpDown>(PrintSettingTab, "UpDown1", [](TUpDown& u) {
    // Sits flush against the right edge of Pages: 240 + 121 = 361, with the same top and height.
    // Moving or resizing one means adjusting the other.
    Place(u, 361, 48, 15, 21);
    u.SetMin(0);
    // Matches the "5" that Pages starts with, so the two agree when they are associated below.
    u.SetPosition(5);
    u.SetWrap(false);
  });
  Pages = r.Add<TEdit>(PrintSettingTab, "Pages", [](TEdit& e) {
    Place(e, 240, 48, 121, 21);
    e.SetText("5");
  });
  UpDown1->SetAssociate(Pages);  // a reference resolved once both exist

  TabSheet7 = sheet("TabSheet7", "TabSheet7");
  Label4 = r.Add<TLabel>(TabSheet7, "Label4", [](TLabel& l) {
    Place(l, 232, 8);
    l.SetCaption("Ric Edit");
  });
  RichEdit1 = r.Add<TRichEdit>(TabSheet7, "RichEdit1", [](TRichEdit& e) {
    Place(e, 224, 32, 185, 153);
    e.Font().SetColor(clRed);
    e.Font().SetStyle({fsItalic});
    e.Lines().SetText("RichEdit1");
  });
  RicheditFont = r.Add<TButton>(TabSheet7, "RicheditFont", [&](TButton& b) {
    Place(b, 56, 112, 113, 25);
    b.SetCaption("Font For Rich Edit");
    b.OnClick = on(&TForm1::RicheditFontClick);
  });

  EmployeeTab = sheet("EmployeeTab", "Employees");
  Label5 = r.Add<TLabel>(EmployeeTab, "Label5", [](TLabel& l) {
    Place(l, 7, 8);
    l.SetCaption("No of Employees");
  });
  Label6 = r.Add<TLabel>(EmployeeTab, "Label6", [](TLabel& l) {
    Place(l, 7, 64);
    l.SetCaption("Hourly Pay Rate");
  });
  Label7 = r.Add<TLabel>(EmployeeTab, "Label7", [](TLabel& l) {
    Place(l, 7, 120);
    l.SetCaption("Date Last Changed");
  });
  Employees = r.Add<TEditFields>(EmployeeTab, "Employees", [](TEditFields& e) {
    Place(e, 7, 24, 121, 21);
    // ChangeEmployees reads this text back as an integer, so the starting value has to be a whole
    // number.
    e.SetText("6");
    e.SetRestrictToType(rtInteger);
  });
  pay = r.Add<TEditFields>(EmployeeTab, "pay", [](TEditFields& e) {
    Place(e, 7, 80, 121, 21);
    e.SetText("7.00");
    e.SetRestrictToType(rtCurrency);
  });
  // The parent is a TWinControl*, so the helper serves both the Employees tab and the form itself.
  // The handler is captured by reference just for the configuring call; the callback that is kept
  // holds its own copy, made by on.
  auto button = [&](TWinControl* parent, const std::string& name, int left, int top, int width,
                    const std::string& caption, void (TForm1::*handler)(TObject*)) {
    return r.Add<TButton>(parent, name, [&](TButton& b) {
      Place(b, left, top, width, 25);
      b.SetCaption(caption);
      b.OnClick = on(handler);
    });
  };
  Button5 = button(EmployeeTab, "Button5", 136, 24, 83, "More Employees", &TForm1::Button5Click);
  Button6 = button(EmployeeTab, "Button6", 224, 24, 81, "Less Employees", &TForm1::Button6Click);
  Button7 = button(EmployeeTab, "Button7", 312, 24, 105, "Sack 'em all", &TForm1::Button7Click);
  LastChanged = r.Add<TEditFields>(EmployeeTab, "LastChanged", [](TEditFields& e) {
    Place(e, 7, 136, 121, 21);
    e.SetText("LastChanged");
    e.SetRestrictToType(rtDateTime);
  });
  ListBox1 = r.Add<TListBox>(EmployeeTab, "ListBox1", [](TListBox& l) {
    Place(l, 288, 64, 121, 97);
    l.Items().SetText(
        "Pay Weekly\nPay Monthly\nSelect pay date each time\nPay Yearly\nNot pay?");
  });
  // Chosen after the pages have been added, so the starting page does not depend on the order in
  // which they were created.
  PageControl1->SetActivePage(TabSheet4);

  TenaxUserName = r.Add<TPanel>(panel, "TenaxUserName", [](TPanel& p) {
    Place(p, 96, 288, 217, 25);
    p.SetBevelInner(bvLowered);
    p.SetCaption("TenaxUserName");
    p.SetColor(clAqua);
  });

  Edit3 = r.Add<TEdit>(this, "Edit3", [](TEdit& e) {
    Place(e, 0, 8, 105, 21);
    e.SetText("Edit3");
  });
  Button3 = button(this, "Button3", 8, 40, 89, "Select User", &TForm1::Button3Click);
  SaveButton = button(this, "SaveButton", 8, 72, 89, "Run Color Dialog", &TForm1::SaveButtonClick);
  LoadButton = button(this, "LoadButton", 8, 104, 89, "Run Font Dialog", &TForm1::LoadButtonClick);
  Button4 = button(this, "Button4", 8, 136, 89, "I Want To Buy", &TForm1::Button4Click);
  Button2 = button(this, "Button2", 8, 168, 89, "Finished", &TForm1::Button2Click);
  RadioButton4 = r.Add<TRadioButton>(this, "RadioButton4", [](TRadioButton& b) {
    Place(b, 0, 344, 113, 17);
    b.SetCaption("Click Here for Fun!");
  });
  Button1 = button(this, "Button1", 8, 200, 89, "Show Properties", &TForm1::Button1Click);
  // The two dialogs take no parent, as they are not controls laid out on the form. FontDialog1 is
  // one object shared by three handlers, so a font left in it by one is what the next starts from,
  // unless that handler loads its own first.
  FontDialog1 = r.Add<TFontDialog>(nullptr, "FontDialog1", [](TFontDialog& d) {
    d.SetMinFontSize(0);
    d.SetMaxFontSize(0);
  });
  ColorDialog1 = r.Add<TColorDialog>(nullptr, "ColorDialog1", [](TColorDialog& d) { d.SetCtl3D(true); });
}

// --- handlers ---

void TForm1::Button3Click(TObject*) { TenaxPanel1->SelectUser(); }

// The result of Execute is not used, and no control takes the chosen colour. LoadButtonClick
// treats its dialog the same way, but there the font stays in the shared FontDialog1.
void TForm1::SaveButtonClick(TObject*) { ColorDialog1->Execute(); }

void TForm1::LoadButtonClick(TObject*) { FontDialog1->Execute(); }

void TForm1::Button4Click(TObject*) { BuyLabel->SetVisible(true); }

// Leaves through Halt with exit code 0 instead of closing the form. The panel's saving depends on
// this route reaching the application's teardown, as main.cpp describes.
void TForm1::Button2Click(TObject*) { Halt(0); }

// The common step of Button5Click and Button6Click: reads the count back from the edit field, adds
// By and stamps the time of the change. With 6 employees, By = -1 writes 5.
void TForm1::ChangeEmployees(int By) {
  Employees->SetAsInteger(Employees->GetAsInteger() + By);
  LastChanged->SetAsDateTime(Now());
}

void TForm1::Button5Click(TObject*) { ChangeEmployees(1); }

void TForm1::Button6Click(TObject*) { ChangeEmployees(-1); }

// Sets the count outright instead of passing a difference to ChangeEmployees, so the field's
// present text need not be read. The date is stamped here too, to keep it in step with the count.
void TForm1::Button7Click(TObject*) {
  Employees->SetAsInteger(0);
  LastChanged->SetAsDateTime(Now());
}

void TForm1::RicheditFontClick(TObject*) {
  // Applied whether or not the dialog was confirmed.
  FontDialog1->Execute();
  // SelAttributes is the format of the selected text or, with nothing selected, of what is typed
  // next at the caret; other text keeps its font. The dialog was not given a font first, so it
  // opened with whatever FontDialog1 last held, for example from Label1Click.
  RichEdit1->SelAttributes().Assign(FontDialog1->Font());
  // The click moved the focus to the button; giving it back lets the user go on typing in the new
  // format.
  RichEdit1->SetFocus();
}

void TForm1::Label1Click(TObject* Sender) {
  // The cast is unchecked, so this handler may be attached only to TLabel objects, as fontLabel
  // does.
  auto* label = static_cast<TLabel*>(Sender);
  // Loading the label's font first makes the dialog start from it, not from the font another
  // handler left behind. The copy back happens whatever Execute returns; after a cancel it changes
  // nothing provided the dialog left its own font alone.
  FontDialog1->Font().Assign(label->Font());
  FontDialog1->Execute();
  label->Font().Assign(FontDialog1->Font());
}

// Only the visibility follows the check box. The group's ItemIndex is not touched, so an earlier
// choice is still there when the box is ticked again.
void TForm1::DoTeaClick(TObject*) { RadioGroup1->SetVisible(DoTea->Checked()); }

// Brings a page to the front before the messages about it. ShowInfo waits until its box is closed,
// so the page stays in view while the user reads, and the next step starts only afterwards.
void TForm1::Button1Click(TObject*) {
  if (DoTea->Checked()) {
    PageControl1->SetActivePage(TabSheet3);
    ShowInfo("We are providing afternoon Tea");
    // ItemIndex is -1 while nothing is chosen; the test keeps that value from being used as an
    // index into Items. ListBox1 is guarded in the same way at the end.
    if (const int i = RadioGroup1->ItemIndex(); i >= 0)
      ShowInfo("We will be having " + RadioGroup1->Items().Get(i));
  } else {
    ShowInfo("There is no AfterNoonTea");
  }
  PageControl1->SetActivePage(TabSheet1);
  // Without the tick the tour ends here and leaves TabSheet1 in front, the page that holds ShowAll
  // itself.
  if (!ShowAll->Checked()) {
    ShowInfo("You have not checked \"Show all\", we will stop");
    return;
  }
  ShowInfo("Edit1 text = " + Edit1->Text());
  ShowInfo(RadioButton1->Checked() ? "RadioButton1 is Checked" : "RadioButton1 is NOT Checked");
  PageControl1->SetActivePage(PrintSettingTab);
  ShowInfo("We will print " + Pages->Text() + " Pages");
  ShowInfo("Our Speed will be " + std::to_string(Speed->Position()));
  // While the preview form does not exist, this stop is skipped and the tour goes on. The fonts
  // are copied on each run, so choices made through Label1Click since the last preview show up.
  // ShowModal holds the tour until the preview is closed.
  if (FontForm) {
    FontForm->Head->Font().Assign(Label1->Font());
    FontForm->Body->Font().Assign(Label2->Font());
    FontForm->ShowModal();
  }
  PageControl1->SetActivePage(EmployeeTab);
  // The "\r" characters break the text into lines within a single message box, so the count, the
  // pay rate and the date appear together.
  ShowInfo("We have " + Employees->GetAsString() + " Employees" + "\r" + "On " +
           pay->GetAsString() + " Per Hour" + "\r" + "Our Info Was Last " + "\r" + "Updated: " +
           LastChanged->GetAsString());
  if (const int i = ListBox1->ItemIndex(); i >= 0) ShowInfo("We will " + ListBox1->Items().Get(i));
}
