// Tenax::StatePanel built in code: it keeps what is on it and nothing else, restores before it
// is first shown, saves when its window closes, and its options do what they say.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "TestSupport.h"
#include "tenax/Keeper.h"
#include "tenax/StatePanel.h"

namespace {

using Tenax::StatePanel;

// A window with a panel holding a line edit and a check box, and a line edit beside the panel.
struct PanelWindow {
  QWidget Window;
  StatePanel* Panel = new StatePanel(&Window);
  QLineEdit* Name = new QLineEdit(Panel);
  QCheckBox* Urgent = new QCheckBox(QStringLiteral("Urgent"), Panel);
  QLineEdit* Scratch = new QLineEdit(Panel);
  QLineEdit* Outside = new QLineEdit(&Window);
  QLabel* UserName = new QLabel(&Window);

  explicit PanelWindow(const std::string& StateFile) {
    Panel->setObjectName("panel");
    Name->setObjectName("name");
    Urgent->setObjectName("urgent");
    Scratch->setObjectName("scratch");
    Outside->setObjectName("outside");
    UserName->setObjectName("userName");
    auto* Inner = new QVBoxLayout(Panel);
    Inner->addWidget(Name);
    Inner->addWidget(Urgent);
    Inner->addWidget(Scratch);
    auto* Outer = new QVBoxLayout(&Window);
    Outer->addWidget(Panel);
    Outer->addWidget(Outside);
    Outer->addWidget(UserName);
    Panel->setStateFileName(QString::fromStdString(StateFile));
    Panel->setExcludedNames({"scratch"});
  }
  void Show() {
    Window.show();
    QApplication::processEvents();
  }
  void Fill() {
    Name->setText(" Anna \"A\" = 1 ");
    Urgent->setChecked(true);
    Scratch->setText("scratch text");
    Outside->setText("outside text");
  }
};

TEST(StatePanelTest, KeepsWhatIsOnItAcrossAClose) {
  TempDir Dir;
  const std::string File = Dir.File("Notes.ini");
  {
    PanelWindow W(File);
    W.Show();
    W.Fill();
    ASSERT_TRUE(W.Window.close());
  }
  ASSERT_TRUE(std::filesystem::exists(File));
  PanelWindow W(File);
  EXPECT_EQ(W.Name->text(), "");  // nothing before the first show
  W.Show();
  EXPECT_EQ(W.Name->text(), " Anna \"A\" = 1 ");
  EXPECT_TRUE(W.Urgent->isChecked());
  EXPECT_EQ(W.Scratch->text(), "");  // excluded
  EXPECT_EQ(W.Outside->text(), "");  // not on the panel
  EXPECT_EQ(W.Panel->errorDetail(), "");
}

TEST(StatePanelTest, DesignModeAndAutoSaveOffKeepNothingByThemselves) {
  TempDir Dir;
  const std::string File = Dir.File("Notes.ini");
  for (const bool Design : {true, false}) {
    PanelWindow W(File);
    W.Panel->setDesignMode(Design);
    W.Panel->setAutoSave(false);
    W.Show();
    W.Fill();
    W.Window.close();
    EXPECT_FALSE(std::filesystem::exists(File));
  }
  // Without autoSave, save() and restore() still work when called.
  {
    PanelWindow W(File);
    W.Panel->setAutoSave(false);
    W.Show();
    W.Fill();
    EXPECT_TRUE(W.Panel->save());
  }
  PanelWindow W(File);
  W.Panel->setAutoSave(false);
  W.Show();
  EXPECT_EQ(W.Name->text(), "");
  EXPECT_TRUE(W.Panel->restore());
  EXPECT_EQ(W.Name->text(), " Anna \"A\" = 1 ");
}

TEST(StatePanelTest, ErrorsAreReportedOrRaisedAsAsked) {
  TempDir Dir;
  WriteAll(Dir.Path() / "afile", "not a folder");
  const std::string File = Dir.File("afile/Notes.ini");  // cannot be written
  PanelWindow W(File);
  QSignalSpy Errors(W.Panel, &StatePanel::errorOccurred);
  W.Show();
  W.Fill();
  EXPECT_FALSE(W.Panel->save());
  EXPECT_NE(W.Panel->errorDetail(), "");
  ASSERT_GE(Errors.count(), 1);
  EXPECT_EQ(Errors.last().at(0).toString(), W.Panel->errorDetail());

  W.Panel->setRaiseErrors(true);
  EXPECT_THROW(W.Panel->save(), std::runtime_error);
  // A save on close never throws into the event loop, whatever raiseErrors says.
  const int Before = Errors.count();
  EXPECT_TRUE(W.Window.close());
  EXPECT_GT(Errors.count(), Before);
}

// The user-name field shows the current user of the panel's master file when the panel restores.
TEST(StatePanelTest, UserNameFieldShowsTheCurrentUser) {
  TempDir Dir;
  const std::string File = Dir.File("Users.ini");
  {
    PanelWindow W(File);
    W.Panel->setMasterFileName(QString::fromStdString(Dir.File("Staff.ini")));
    W.Panel->setUserNameField("userName");
    W.Show();
    ASSERT_TRUE(W.Panel->keeper());
    ASSERT_TRUE(W.Panel->keeper()->addUser("Anna"));
    ASSERT_TRUE(W.Panel->keeper()->switchUser("Anna"));
    EXPECT_EQ(W.UserName->text(), "Anna") << "the field follows a switch at once";
    W.Name->setText("Anna's");
    W.Window.close();
  }
  EXPECT_TRUE(std::filesystem::exists(Dir.File("Staff.ini")));
  PanelWindow W(File);
  W.Panel->setMasterFileName(QString::fromStdString(Dir.File("Staff.ini")));
  W.Panel->setUserNameField("userName");
  W.Show();
  EXPECT_EQ(W.UserName->text(), "Anna");
  EXPECT_EQ(W.Name->text(), "Anna's");
}

// Captions, visibility, enabled state, colours and fonts come back only as the options ask.
TEST(StatePanelTest, KeepsLooksAsAsked) {
  TempDir Dir;
  const std::string File = Dir.File("Looks.ini");
  const auto Looks = [](PanelWindow& W, bool On) {
    W.Panel->setKeepCaptions(On);
    W.Panel->setKeepVisibility(On);
    W.Panel->setKeepEnabled(On);
    W.Panel->setKeepColors(On);
    W.Panel->setKeepFonts(On);
    auto* Label = new QLabel(QStringLiteral("Before"), W.Panel);
    Label->setObjectName("label");
    return Label;
  };
  const QColor Back(10, 20, 30);
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setPixelSize(23);
  Font.setBold(true);
  {
    PanelWindow W(File);
    QLabel* Label = Looks(W, true);
    W.Show();
    Label->setText("After");
    Label->setFont(Font);
    W.Urgent->setText("Very urgent");
    W.Urgent->setChecked(true);
    W.Urgent->setVisible(false);
    W.Name->setEnabled(false);
    QPalette P = W.Name->palette();
    P.setColor(W.Name->backgroundRole(), Back);
    W.Name->setPalette(P);
    ASSERT_TRUE(W.Window.close());
  }
  for (const bool On : {true, false}) {  // the last close saves without looks
    SCOPED_TRACE(On ? "kept" : "not kept");
    PanelWindow W(File);
    QLabel* Label = Looks(W, On);
    W.Show();
    EXPECT_EQ(Label->text(), On ? "After" : "Before");
    EXPECT_EQ(W.Urgent->text(), On ? "Very urgent" : "Urgent");
    EXPECT_EQ(W.Urgent->isHidden(), On);
    EXPECT_EQ(W.Name->isEnabled(), !On);
    EXPECT_EQ(W.Name->palette().color(W.Name->backgroundRole()) == Back, On);
    EXPECT_EQ(Label->font().bold(), On);
    if (On) {
      EXPECT_EQ(QFontInfo(Label->font()).family(), QFontInfo(Font).family());
      EXPECT_EQ(QFontInfo(Label->font()).pixelSize(), QFontInfo(Font).pixelSize());
    }
    EXPECT_TRUE(W.Urgent->isChecked());  // the values, whatever the options
    EXPECT_EQ(W.Panel->errorDetail(), "");
    W.Window.close();
  }
}

}  // namespace
