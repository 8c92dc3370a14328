// What real forms and a hostile user met: a font combo among families that are prefixes of each
// other, folders and keeper names that could never be saved, large selections, users added and
// deleted by two processes, long names, and values too large for a state file.
#include <QCoreApplication>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "KeeperFixture.h"
#include "UserList.h"

namespace fs = std::filesystem;

namespace {

// A family of the font combo that another family of it starts ("DejaVu Sans Condensed" after
// "DejaVu Sans"), or nothing.
std::optional<QString> FamilyAfterItsPrefix(const QFontComboBox& c) {
  for (int i = 0; i < c.count(); ++i)
    for (int j = 0; j < c.count(); ++j)
      if (i != j && c.itemText(j).startsWith(c.itemText(i)) && c.findText(c.itemText(i)) < j)
        return c.itemText(j);
  return std::nullopt;
}

struct FontForm {
  QWidget w;
  QFontComboBox* font = new QFontComboBox(&w);
  FontForm() { font->setObjectName("font"); }
};

Tenax::KeeperOptions OptionsIn(const std::string& dir) {
  Tenax::KeeperOptions o;
  o.directory = QString::fromStdString(dir);
  o.handleSignals = false;
  return o;
}

}  // namespace

// A new process, as the next start of the application: the combo comes back on the family's own
// item, not on the first family the name starts.
TEST(HardeningChild, RestoreFontFamily) {
  const char* dir = std::getenv("TENAX_FONT_DIR");
  if (!dir) GTEST_SKIP();
  FontForm f;
  const auto family = FamilyAfterItsPrefix(*f.font);
  ASSERT_TRUE(family);
  Tenax::Keeper k(&f.w, "fonts", OptionsIn(dir));
  EXPECT_EQ(f.font->itemText(f.font->currentIndex()), *family);
  EXPECT_EQ(f.font->currentFont().family(), *family);
  EXPECT_EQ(Lines(k.diagnostics()), QStringList());
}

TEST_F(KeeperTest, AFontComboComesBackOnItsFamilysOwnItem) {
  FontForm f;
  const auto family = FamilyAfterItsPrefix(*f.font);
  if (!family) GTEST_SKIP() << "no installed family is the prefix of another";
  {
    Tenax::Keeper k(&f.w, "fonts", Options());
    f.font->setCurrentFont(QFont(*family));
    ASSERT_EQ(f.font->currentText(), *family);
    ASSERT_TRUE(k.save());
  }
  EXPECT_EQ(RunChildTest("HardeningChild.RestoreFontFamily", "TENAX_FONT_DIR", Dir.Path().string()),
            0);

  // A family no longer installed is reported, and the combo stays where it is.
  TIniFile ini(File("fonts.ini"));
  ini.WriteString("fonts\\font", "VALUE", "\"No Such Family Anywhere\"");
  ini.UpdateFile();
  FontForm other;
  const int before = other.font->currentIndex();
  Tenax::Keeper k(&other.w, "fonts", Options());
  EXPECT_EQ(other.font->currentIndex(), before);
  EXPECT_EQ(Lines(k.diagnostics()), QStringList({"unparsable: font"}));
}

// A relative folder is a folder of the application's own configuration folder, as the default
// is; one that leaves it is refused, and nothing is read or written anywhere.
TEST_F(KeeperTest, ARelativeDirectoryIsInsideTheApplicationsFolder) {
  const QString org = QCoreApplication::organizationName(),
                app = QCoreApplication::applicationName();
  QCoreApplication::setOrganizationName("Acme");
  QCoreApplication::setApplicationName("Rel");
  const fs::path config = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
  const fs::path appDir = config / "Acme" / "Rel";
  struct Case {
    const char* directory;
    const char* folder;  // under the application's folder; null: refused
  };
  for (const Case c : {Case{"t1", "t1"}, Case{"./a/../t2", "t2"}, Case{".", ""},
                       Case{"..", nullptr}, Case{"../t3", nullptr}, Case{"a/../../t4", nullptr}}) {
    SCOPED_TRACE(c.directory);
    QWidget w;
    auto* e = new QLineEdit(&w);
    e->setObjectName("e");
    e->setText("kept");
    Tenax::KeeperOptions o = OptionsIn({});
    o.directory = c.directory;
    Tenax::Keeper k(&w, "prefs", o);
    if (c.folder) {
      const fs::path file = appDir / c.folder / "prefs.ini";
      EXPECT_EQ(k.stateFile().toStdString(), file.lexically_normal().string());
      ASSERT_TRUE(k.save());
      EXPECT_TRUE(fs::exists(file));
      EXPECT_EQ(Lines(k.diagnostics()), QStringList());
    } else {
      EXPECT_FALSE(k.save());
      EXPECT_TRUE(k.stateFile().isEmpty());
      EXPECT_TRUE(k.masterFile().isEmpty());
      QString error;
      EXPECT_FALSE(k.addUser("Ann", &error));
      EXPECT_TRUE(error.contains("leaves the application's folder")) << error.toStdString();
      const QList<Tenax::Diagnostic> ds = k.diagnostics();
      ASSERT_EQ(ds.size(), 1);
      EXPECT_EQ(ds[0].severity, Tenax::Diagnostic::Severity::Error);
      EXPECT_TRUE(ds[0].detail.contains(c.directory)) << ds[0].detail.toStdString();
    }
  }
  // Nothing beside the application's folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(config / "Acme"), fs::directory_iterator()), 1);
  fs::remove_all(config / "Acme");
  QCoreApplication::setOrganizationName(org);
  QCoreApplication::setApplicationName(app);
}

// Names no state file or section can carry are refused when the keeper is made, with the reason,
// instead of failing every save; the folder stays empty.
TEST_F(KeeperTest, AKeeperNameThatCouldNeverBeSavedIsRefusedAtOnce) {
  for (const QString& name : {QString("a/b"), QString(".."), QString("x]"), QString(" lead"),
                              QString("tab\there"), QString(300, u'k')}) {
    SCOPED_TRACE(name.toStdString());
    QWidget w;
    auto* e = new QLineEdit(&w);
    e->setObjectName("e");
    Tenax::Keeper k(&w, name, Options());
    EXPECT_FALSE(k.save());
    EXPECT_FALSE(k.restore());
    const QList<Tenax::Diagnostic> ds = k.diagnostics();
    ASSERT_EQ(ds.size(), 1);
    EXPECT_EQ(ds[0].reason, Tenax::NotKept::Failed);
    EXPECT_TRUE(ds[0].detail.startsWith("Keeper(): ")) << ds[0].detail.toStdString();
  }
  EXPECT_TRUE(fs::is_empty(Dir.Path()));
}

// A keeper named like the master file ("<application>-users") keeps its state beside it: the
// users stay listed.
TEST_F(KeeperTest, AKeeperNamedLikeTheMasterFileNeverWritesOverIt) {
  const QString masterName = QCoreApplication::applicationName() + "-users";
  QWidget main;
  Tenax::Keeper owner(&main, {}, Options());
  ASSERT_TRUE(owner.addUser("Ann"));
  QWidget w;
  auto* e = new QLineEdit(&w);
  e->setObjectName("e");
  e->setText("not a user list");
  Tenax::Keeper k(&w, masterName, Options());
  EXPECT_NE(k.stateFile(), k.masterFile());
  ASSERT_TRUE(k.save());
  EXPECT_EQ(k.users(), QStringList({"Ann"}));
  QWidget again;
  auto* e2 = new QLineEdit(&again);
  e2->setObjectName("e");
  Tenax::Keeper k2(&again, masterName, Options());
  EXPECT_EQ(e2->text(), "not a user list");
}

// --- users in two processes ---

// Another copy of the application: adds Dave and deletes Bob, then ends.
TEST(HardeningChild, ChangeUsers) {
  const char* dir = std::getenv("TENAX_USERS_DIR");
  if (!dir) GTEST_SKIP();
  QWidget w;
  Tenax::Keeper k(&w, {}, OptionsIn(dir));
  ASSERT_TRUE(k.addUser("Dave"));
  ASSERT_TRUE(k.deleteUser("Bob"));
  ASSERT_TRUE(k.switchUser("Dave"));
}

TEST_F(KeeperTest, UsersAddedAndDeletedByAnotherProcessAreMergedNeverLost) {
  QWidget w;
  auto* e = new QLineEdit(&w);
  e->setObjectName("e");
  Tenax::Keeper k(&w, {}, Options());
  ASSERT_TRUE(k.addUser("Ann"));
  ASSERT_TRUE(k.addUser("Bob"));
  ASSERT_TRUE(k.switchUser("Ann"));
  e->setText("Ann's");
  ASSERT_EQ(RunChildTest("HardeningChild.ChangeUsers", "TENAX_USERS_DIR", Dir.Path().string()), 0);
  // This process learns of the change; its own user stays its own.
  EXPECT_EQ(k.users(), QStringList({"Ann", "Dave"}));
  EXPECT_EQ(k.currentUser(), "Ann");
  ASSERT_TRUE(k.addUser("Carol"));
  EXPECT_EQ(k.users(), QStringList({"Ann", "Dave", "Carol"}));
  QString error;
  EXPECT_FALSE(k.switchUser("Bob", &error));
  ASSERT_TRUE(k.switchUser("Carol"));
  EXPECT_EQ(e->text(), "");
  ASSERT_TRUE(k.switchUser("Ann"));
  EXPECT_EQ(e->text(), "Ann's");
  // A process started now sees the merged list, and the user chosen last.
  Tenax::detail::UserList next(Dir.Path().string() + "/",
                               QCoreApplication::applicationName().toStdString(),
                               k.masterFile().toStdString());
  next.load();
  EXPECT_EQ(next.names(), QStringList({"Ann", "Dave", "Carol"}));
  EXPECT_EQ(next.current(), "Ann");
}

// A user name that fits the keepers alive must fit every keeper the folder has had; a keeper
// made later, for which an existing user's files are too long, says so at once.
TEST_F(KeeperTest, LongUserNamesAndKeepersMadeLater) {
  const long max = pathconf(Dir.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(max, 64);
  // What a user's name may take in "<application>-<name>.INI" beside ".damaged.tmp".
  const int room = static_cast<int>(max) - 12 - 4 -
                   static_cast<int>(QCoreApplication::applicationName().size()) - 1;
  ASSERT_GT(room, 40);
  QWidget w;
  Tenax::Keeper k(&w, "a", Options());
  const QString fitsShort(room, u'n');
  ASSERT_TRUE(k.addUser(fitsShort));
  {
    QWidget later;
    Tenax::Keeper longer(&later, "preferences-dialog", Options());
    const QList<Tenax::Diagnostic> ds = longer.diagnostics();
    ASSERT_EQ(ds.size(), 1);
    EXPECT_EQ(ds[0].severity, Tenax::Diagnostic::Severity::Error);
    EXPECT_TRUE(ds[0].detail.contains("too long")) << ds[0].detail.toStdString();
    QString error;
    EXPECT_FALSE(longer.switchUser(fitsShort, &error));
    EXPECT_TRUE(error.contains("too long")) << error.toStdString();
  }
  // The longer keeper is gone, but the folder has had it: a name too long for it is refused.
  QString error;
  EXPECT_FALSE(k.addUser(QString(room - 1, u'm'), &error));
  EXPECT_TRUE(error.contains("too long")) << error.toStdString();
  EXPECT_TRUE(k.addUser(QString(room - 20, u'm'), &error)) << error.toStdString();
}

// --- large values ---

// Selected in one call: 100,000 selected items come back whole, with the gaps between them.
TEST_F(KeeperTest, ALargeSelectionComesBackWhole) {
  constexpr int kItems = 100000;
  const auto selected = [](int i) { return i % 7 != 3 && i != kItems - 1; };
  struct ListForm {
    QWidget w;
    QListWidget* list = new QListWidget(&w);
    QListView* view = new QListView(&w);
    QStandardItemModel model;
    ListForm() {
      list->setObjectName("list");
      view->setObjectName("view");
      list->setSelectionMode(QAbstractItemView::MultiSelection);
      view->setSelectionMode(QAbstractItemView::MultiSelection);
      QStringList items;
      for (int i = 0; i < kItems; ++i) items << QString::number(i);
      list->addItems(items);
      for (const QString& s : items) model.appendRow(new QStandardItem(s));
      view->setModel(&model);
    }
  };
  {
    ListForm f;
    QItemSelection s;
    for (int i = 0; i < kItems; ++i)
      if (selected(i)) s.select(f.model.index(i, 0), f.model.index(i, 0));
    f.view->selectionModel()->select(s, QItemSelectionModel::Select);
    QItemSelection l;
    for (int i = 0; i < kItems; ++i)
      if (selected(i)) l.select(f.list->model()->index(i, 0), f.list->model()->index(i, 0));
    f.list->selectionModel()->select(l, QItemSelectionModel::Select);
    Tenax::Keeper k(&f.w, "big", Options());
    ASSERT_TRUE(k.save());
  }
  ListForm f;
  Tenax::Keeper k(&f.w, "big", Options());
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(f.list), static_cast<QAbstractItemView*>(f.view)}) {
    SCOPED_TRACE(v->objectName().toStdString());
    // From the ranges: asking item by item costs the selection's size each time.
    std::vector<bool> restored(kItems);
    for (const QItemSelectionRange& r : v->selectionModel()->selection())
      for (int i = r.top(); i <= r.bottom(); ++i) restored[i] = true;
    int wrong = 0;
    for (int i = 0; i < kItems; ++i)
      if (restored[i] != selected(i)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

// A plain text too large for a state file fails alone, as an error naming it: the rest of the
// window is saved, and the next start leaves the text as the application built it.
TEST_F(KeeperTest, AnOversizedTextFailsAloneTheRestIsSaved) {
  struct TextForm {
    QWidget w;
    QLineEdit* title = new QLineEdit(&w);
    QPlainTextEdit* huge = new QPlainTextEdit(&w);
    TextForm() {
      title->setObjectName("title");
      huge->setObjectName("huge");
      huge->setPlainText("as built");
    }
  };
  {
    TextForm f;
    Tenax::Keeper k(&f.w, "big", Options());
    const QString line(1023, u'x');
    QStringList lines;
    for (int i = 0; i < 34 * 1024; ++i) lines << line;
    f.huge->setPlainText(lines.join(u'\n'));
    f.title->setText("kept");
    EXPECT_FALSE(k.save());
    const QList<Tenax::Diagnostic> ds = k.diagnostics();
    ASSERT_EQ(ds.size(), 1);
    EXPECT_EQ(ds[0].path, "huge");
    EXPECT_EQ(ds[0].severity, Tenax::Diagnostic::Severity::Error);
    EXPECT_TRUE(ds[0].detail.contains("MiB")) << ds[0].detail.toStdString();
  }
  TextForm f;
  Tenax::Keeper k(&f.w, "big", Options());
  EXPECT_EQ(f.title->text(), "kept");
  EXPECT_EQ(f.huge->toPlainText(), "as built");
  EXPECT_EQ(Lines(k.diagnostics()), QStringList());
}

// A restored run of text without a blank is laid out as the panel lays it out: broken anywhere,
// which is linear (at word boundaries Qt takes minutes for 640 KB).
TEST_F(KeeperTest, ALongRunOfRichTextWrapsAnywhere) {
  struct RichForm {
    QWidget w;
    QTextEdit* text = new QTextEdit(&w);
    RichForm() { text->setObjectName("text"); }
  };
  {
    RichForm f;
    Tenax::Keeper k(&f.w, "rich", Options());
    f.text->setPlainText(QString(640 * 1024, u'x'));
    ASSERT_TRUE(k.save());
  }
  RichForm f;
  Tenax::Keeper k(&f.w, "rich", Options());
  EXPECT_EQ(f.text->toPlainText().size(), 640 * 1024);
  EXPECT_EQ(f.text->wordWrapMode(), QTextOption::WrapAnywhere);
  f.w.show();  // laid out: linear with the mode above
  f.text->setPlainText("short words again");
  EXPECT_EQ(f.text->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// A save that replaces a damaged state file keeps it aside and says where, as the panel does.
TEST_F(KeeperTest, ASaveThatKeepsADamagedFileAsideSaysWhere) {
  WriteAll(File("app.ini"), std::string("[app]\nSAVED=1\n\0binary\n", 23));
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& m) { warnings << m; });
  {
    QWidget w;
    auto* e = new QLineEdit(&w);
    e->setObjectName("e");
    Tenax::Keeper k(&w, "app", Options());
    EXPECT_TRUE(k.save());
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(fs::exists(File("app.ini.damaged")));
  EXPECT_EQ(warnings.filter("was damaged: kept as").size(), 1) << warnings.join('\n').toStdString();
}
