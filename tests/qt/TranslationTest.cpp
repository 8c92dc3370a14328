// The user dialog in another language: a small German translation (translations/tenax_qt_de.ts,
// built by lrelease into this program's resources), installed on the application, reaches every
// text of the dialog, which are in the dialog's own context "Tenax::UserDialog".
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "KeeperFixture.h"
#include "tenax/UserDialog.h"

namespace {

// Installed for one scope only, so that what follows sees the dialog in English again.
class InstalledTranslation {
 public:
  explicit InstalledTranslation(const QString& file)
      : m_installed(m_translator.load(file) && QCoreApplication::installTranslator(&m_translator)) {
  }
  ~InstalledTranslation() { QCoreApplication::removeTranslator(&m_translator); }
  bool installed() const { return m_installed; }

 private:
  QTranslator m_translator;
  bool m_installed;
};

template <class W>
W& Part(const QDialog& d, const char* name) {
  W* w = d.findChild<W*>(name);
  if (!w) throw std::runtime_error(std::string("the user dialog has no ") + name);
  return *w;
}

// Every text the dialog shows, by where it shows it; Add and Delete are pressed for their
// messages, and the keeper's users are as before afterwards.
QMap<QString, QString> Shown(Tenax::Keeper& keeper) {
  Tenax::UserDialog d(keeper);
  QMap<QString, QString> texts;
  texts["title"] = d.windowTitle();
  texts["usersLabel"] = Part<QLabel>(d, "usersLabel").text();
  texts["nameEdit"] = Part<QLineEdit>(d, "nameEdit").placeholderText();
  texts["addButton"] = Part<QPushButton>(d, "addButton").text();
  texts["deleteButton"] = Part<QPushButton>(d, "deleteButton").text();
  Part<QLineEdit>(d, "nameEdit").setText("Cy");
  Part<QPushButton>(d, "addButton").click();
  texts["added"] = Part<QLabel>(d, "message").text();
  Part<QPushButton>(d, "deleteButton").click();  // Cy, chosen once added
  texts["deleted"] = Part<QLabel>(d, "message").text();
  return texts;
}

struct Text {
  const char* where;
  const char* english;
  const char* german;
};
const Text kTexts[] = {
    {"title", "Select User", "Benutzer auswählen"},
    {"usersLabel", "&Users:", "&Benutzer:"},
    {"nameEdit", "New user's name", "Name des neuen Benutzers"},
    {"addButton", "&Add", "&Hinzufügen"},
    {"deleteButton", "&Delete", "&Löschen"},
    {"added", "Cy has been added.", "Cy wurde hinzugefügt."},
    {"deleted", "Cy has been deleted; the user's files stay.",
     "Cy wurde gelöscht; die Dateien des Benutzers bleiben."},
};

using UserDialogTranslation = KeeperTest;

// tr() finds translations by the class's own name only when the class has its own meta-object.
TEST_F(UserDialogTranslation, TheDialogIsAQtClassOfItsOwn) {
  QWidget window;
  Tenax::Keeper keeper(&window, "app", Options());
  Tenax::UserDialog d(keeper);
  EXPECT_STREQ(d.metaObject()->className(), "Tenax::UserDialog");
  EXPECT_TRUE(d.inherits("Tenax::UserDialog"));
  EXPECT_EQ(qobject_cast<Tenax::UserDialog*>(static_cast<QDialog*>(&d)), &d);
}

TEST_F(UserDialogTranslation, AnInstalledTranslationReachesEveryTextAndGoesWithIt) {
  QWidget window;
  Tenax::Keeper keeper(&window, "app", Options());
  {
    InstalledTranslation german(":/i18n/tenax_qt_de.qm");
    ASSERT_TRUE(german.installed());
    const auto shown = Shown(keeper);
    for (const Text& t : kTexts)
      EXPECT_EQ(shown.value(t.where), QString::fromUtf8(t.german)) << t.where;
  }
  const auto shown = Shown(keeper);
  for (const Text& t : kTexts) EXPECT_EQ(shown.value(t.where), t.english) << t.where;
  EXPECT_EQ(keeper.users(), QStringList());
}

}  // namespace
