/*
 * Declares the main form, whose members point at the controls its constructor builds, and the
 * globals through which the form and its font preview are reached. The click handlers find the
 * other controls through these members, so a member must be assigned before an event that uses it
 * can fire. ShowInfo stands outside the class, since it needs nothing from the form.
 */
#pragma once
// The demonstration's main form: a state-keeping panel full of sample controls, a few controls
// outside it, and buttons that exercise the panel and the typed edit fields.
#include "TenaxU.h"

// A forward declaration is enough for the pointer below; code that uses the preview's members has
// to include FontForm.h, as MainForm.cpp does.
class TFontForm;

// Shows Text in an information message box and returns once it is closed.
void ShowInfo(const std::string& Text);

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  // The control pointers are null until the constructor fills them. The class declares no
  // destructor and does not delete them itself.
  TLabel* BuyLabel = nullptr;
  TTenaxPanel* TenaxPanel1 = nullptr;
  TLabel* Label8 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TLabel* Label13 = nullptr;
  TEdit* Edit1 = nullptr;
  TMemo* Memo1 = nullptr;
  TCheckBox* ShowAll = nullptr;
  TRadioButton* RadioButton1 = nullptr;
  TRadioButton* RadioButton5 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TRadioButton* RadioButton2 = nullptr;
  TRadioButton* RadioButton3 = nullptr;
  TCheckBox* CheckBox2 = nullptr;
  TTabSheet* TabSheet3 = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;
  TEdit* Edit2 = nullptr;
  TCheckBox* DoTea = nullptr;
  TTabSheet* TabSheet4 = nullptr;
  TPanel* Panel2 = nullptr;
  TMaskEdit* MaskEdit1 = nullptr;
  TEditFields* EditFields1 = nullptr;
  TEditFields* EditFields2 = nullptr;
  TCheckListBox* CheckListBox1 = nullptr;
  TTabSheet* TabSheet5 = nullptr;
  TStringGrid* StringGrid1 = nullptr;
  TTabSheet* PrintSettingTab = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label9 = nullptr;
  TLabel* Label10 = nullptr;
  TLabel* Label11 = nullptr;
  TLabel* Label12 = nullptr;
  TTrackBar* Speed = nullptr;
  TUpDown* UpDown1 = nullptr;
  // Associated with UpDown1 at the end of its set-up, so both must exist by then. Button1Click
  // reports its text as it stands, without converting it to a number.
  TEdit* Pages = nullptr;
  TTabSheet* TabSheet7 = nullptr;
  TLabel* Label4 = nullptr;
  TRichEdit* RichEdit1 = nullptr;
  TButton* RicheditFont = nullptr;
  TTabSheet* EmployeeTab = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label7 = nullptr;
  // The handlers that change this count also stamp LastChanged; new code that writes it should do
  // the same.
  TEditFields* Employees = nullptr;
  TEditFields* pay = nullptr;
  TButton* Button5 = nullptr;
  TButton* Button6 = nullptr;
  TButton* Button7 = nullptr;
  TEditFields* LastChanged = nullptr;
  TListBox* ListBox1 = nullptr;
  TPanel* TenaxUserName = nullptr;
  TEdit* Edit3 = nullptr;
  TButton* Button3 = nullptr;
  TButton* SaveButton = nullptr;
  TButton* LoadButton = nullptr;
  TButton* Button4 = nullptr;
  TButton* Button2 = nullptr;
  TRadioButton* RadioButton4 = nullptr;
  TButton* Button1 = nullptr;
  TFontDialog* FontDialog1 = nullptr;
  TColorDialog* ColorDialog1 = nullptr;

  void Button3Click(TObject* Sender);
  void SaveButtonClick(TObject* Sender);
  void LoadButtonClick(TObject* Sender);
  void Button4Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button5Click(TObject* Sender);
  void Button6Click(TObject* Sender);
  void Button7Click(TObject* Sender);
  void RicheditFontClick(TObject* Sender);
  void Label1Click(TObject* Sender);
  void DoTeaClick(TObject* Sender);
  void Button1Click(TObject* Sender);

 private:
  // By is a difference, not a new total, and may be negative.
  void ChangeEmployees(int By);
};

// The preview form of the application, once created.
extern TFontForm* FontForm;
extern TForm1* Form1;
