// A new version of the application over the state an older one saved: columns found by their
// keys. Each session is a new window and keeper over the same folder, as a new start is.
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "KeeperFixture.h"

namespace {

// A window with one table view whose columns are named by Columns.
struct TableWindow {
  // The model belongs to the table and the table to the window, so a TableWindow going out of
  // scope ends the whole session's widgets at once.
  explicit TableWindow(const QStringList& columns) {
    window.setObjectName("probe");
    auto* layout = new QVBoxLayout(&window);
    table = new QTableView(&window);
    table->setObjectName("table");
    model = new QStandardItemModel(2, static_cast<int>(columns.size()), table);
    model->setHorizontalHeaderLabels(columns);
    table->setModel(model);
    layout->addWidget(table);
  }
  QHeaderView* header() const { return table->horizontalHeader(); }
  // Gives the logical index of the first column whose header text is key, or -1 when there is
  // none. Callers that may look for an absent column must test for -1 before they use it on the
  // header.
  int column(const QString& key) const {
    for (int i = 0; i < model->columnCount(); ++i)
      if (model->horizontalHeaderItem(i)->text() == key) return i;
    return -1;
  }
  QWidget window;
  QTableView* table;
  QStandardItemModel* model;
};

class UpgradeTest : public KeeperTest {
 protected:
  // With autoSave off, the tests choose the moments themselves by calling save() and restore().
  Tenax::KeeperOptions Manual() const {
    Tenax::KeeperOptions o = Options();
    o.autoSave = false;
    return o;
  }
  // Reads the state file whole, as it is on disk now. A file that cannot be opened gives an empty
  // string, so a search in it just finds nothing.
  std::string StateText() const {
    std::ifstream in(File("probe.ini"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Saved with A, B, C: B wide and sorted descending, C hidden at 300, C moved before A.
void TuneABC(TableWindow& t) {
  QHeaderView* h = t.header();
  h->resizeSection(t.column("A"), 120);
  h->resizeSection(t.column("B"), 250);
  h->resizeSection(t.column("C"), 300);
  // moveSection takes visual positions while the other calls here take logical ones, hence the
  // visualIndex(). The order on screen becomes C, A, B, and the model's order stays A, B, C.
  h->moveSection(h->visualIndex(t.column("C")), 0);
  h->setSectionHidden(t.column("C"), true);
  h->setSortIndicator(t.column("B"), Qt::DescendingOrder);
}

// The state is saved from A, B, C in each case; restored lists the columns of the window that then
// reads it.
struct ColumnCase {
  const char* name;
  QStringList restored;
};

TEST_F(UpgradeTest, ColumnsAreFoundByTheirKeysWhateverColumnsCameOrWent) {
  const ColumnCase cases[] = {
      {"same columns", {"A", "B", "C"}},
      {"one inserted at the front", {"New", "A", "B", "C"}},
      {"one inserted in the middle", {"A", "New", "B", "C"}},
      {"moved in the model", {"B", "C", "A"}},
      {"one removed", {"A", "C"}},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case saves its own state; without this a case would start over the columns that the
    // case before it saved last.
    std::filesystem::remove(File("probe.ini"));
    {
      TableWindow t({"A", "B", "C"});
      auto* k = new Tenax::Keeper(&t.window, "probe", Manual());
      TuneABC(t);
      ASSERT_TRUE(k->save());
    }
    TableWindow t(c.restored);
    auto* k = new Tenax::Keeper(&t.window, "probe", Manual());
    EXPECT_TRUE(k->restore()) << Lines(k->diagnostics()).join('\n').toStdString();
    QHeaderView* h = t.header();
    // These are logical indexes in the new window. For B, C, A they are a = 2, b = 0 and cc = 1,
    // so A's 120 is expected at index 2, where a restore by place would have put C's state. Only B
    // is ever missing, which makes b -1 and skips its checks.
    const int a = t.column("A"), b = t.column("B"), cc = t.column("C");
    EXPECT_EQ(h->sectionSize(a), 120);
    EXPECT_FALSE(h->isSectionHidden(a));
    if (b >= 0) {
      EXPECT_EQ(h->sectionSize(b), 250);
      EXPECT_EQ(h->sortIndicatorSection(), b);
      EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    EXPECT_TRUE(h->isSectionHidden(cc));
    // C still before A; a new column keeps its own place.
    EXPECT_LT(h->visualIndex(cc), h->visualIndex(a));
    // The state knows nothing of this column, so it must show none of the saved widths 120, 250 or
    // 300.
    if (const int n = t.column("New"); n >= 0) {
      EXPECT_EQ(h->sectionSize(n), 100);
    }
    // The hidden column keeps its width, shown again and through another save.
    ASSERT_TRUE(k->save());
    // A hidden section reports size 0, so the column has to be shown before its width can be
    // checked. That the save just above succeeded with C still hidden is part of the test.
    h->setSectionHidden(cc, false);
    EXPECT_EQ(h->sectionSize(cc), 300);
  }
}

TEST_F(UpgradeTest, AColumnHiddenThisSessionKeepsItsWidth) {
  {
    TableWindow t({"A", "B"});
    auto* k = new Tenax::Keeper(&t.window, "probe", Manual());
    t.header()->resizeSection(1, 280);
    // Hidden only after the keeper exists and after the resize. From here on the header itself
    // reports 0 for this section, yet the save below must still write 280.
    t.header()->hideSection(1);
    ASSERT_TRUE(k->save());
  }
  TableWindow t({"A", "B"});
  auto* k = new Tenax::Keeper(&t.window, "probe", Manual());
  ASSERT_TRUE(k->restore());
  EXPECT_TRUE(t.header()->isSectionHidden(1));
  t.header()->showSection(1);
  EXPECT_EQ(t.header()->sectionSize(1), 280);
}

TEST_F(UpgradeTest, AColumnsKeyMayBeARoleOfTheViewOrOfTheApplication) {
  // Same texts, distinct ids: keyed only through the role that holds the ids.
  const auto window = [](const QStringList& ids) {
    // With the same text on each header the texts cannot tell the columns apart; only the ids
    // under Qt::UserRole can.
    auto t = std::make_unique<TableWindow>(QStringList(ids.size(), "same"));
    for (int i = 0; i < ids.size(); ++i)
      t->model->setHeaderData(i, Qt::Horizontal, ids[i], Qt::UserRole);
    return t;
  };
  for (const bool perView : {true, false}) {
    SCOPED_TRACE(perView ? "per view" : "per application");
    std::filesystem::remove(File("probe.ini"));
    // The role is given either as a property on the table or as an option of the keeper, never
    // both, so each way is shown to work alone. It is set before the keeper is made, and in both
    // sessions.
    Tenax::KeeperOptions o = Manual();
    if (!perView) o.columnKeyRole = Qt::UserRole;
    {
      auto t = window({"a", "b"});
      if (perView) t->table->setProperty("tenaxColumnKeyRole", int(Qt::UserRole));
      auto* k = new Tenax::Keeper(&t->window, "probe", o);
      t->header()->resizeSection(1, 210);
      ASSERT_TRUE(k->save());
    }
    auto t = window({"new", "a", "b"});
    if (perView) t->table->setProperty("tenaxColumnKeyRole", int(Qt::UserRole));
    auto* k = new Tenax::Keeper(&t->window, "probe", o);
    EXPECT_TRUE(k->restore());
    // Column "b" was saved at index 1 and now stands at 2, behind "new". A restore by place would
    // have given 210 to index 1, which is "a" here and must keep its 100.
    EXPECT_EQ(t->header()->sectionSize(2), 210);
    EXPECT_EQ(t->header()->sectionSize(1), 100);
  }
}

TEST_F(UpgradeTest, HeadersWithoutKeysOrOldFilesStayByPlace) {
  // An old file: no column keys, restored by place when the count matches.
  {
    TableWindow t({"A", "B", "C"});
    auto* k = new Tenax::Keeper(&t.window, "probe", Manual());
    t.header()->resizeSection(0, 140);
    ASSERT_TRUE(k->save());
  }
  std::string text = StateText();
  std::string old;
  std::istringstream lines(text);
  // Makes an old file out of a fresh one by leaving out the lines that begin with COLKEY; rfind
  // with position 0 matches at the start of the line only. The assertion after the loop makes sure
  // that no key is left elsewhere in a line.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("COLKEY", 0) != 0) old += line + "\n";
  ASSERT_EQ(old.find("COLKEY"), std::string::npos);
  std::ofstream(File("probe.ini"), std::ios::trunc) << old;
  {
    TableWindow t({"A", "B", "C"});
    auto* k = new Tenax::Keeper(&t.window, "probe", Manual());
    EXPECT_TRUE(k->restore());
    EXPECT_EQ(t.header()->sectionSize(0), 140);
  }
  // Repeated header texts are no keys: by place, and another count is refused as before.
  TableWindow t({"X", "X", "Y", "Z"});
  auto* k = new Tenax::Keeper(&t.window, "probe", Manual());
  // The file still holds three columns without keys and this window has four, two of them named X.
  // With neither keys nor an equal count to go by, the header is left alone: section 0 keeps 100
  // and does not take the saved 140.
  EXPECT_FALSE(k->restore());
  EXPECT_EQ(t.header()->sectionSize(0), 100);
}

// A window of line edits at the paths given ("box\\title": a line edit "title" in a widget "box").
struct FormWindow {
  // All names of a path but the last become nested splitters, the last a line edit.
  // "box\\inner\\c" gives the splitter box, in it the splitter inner, and in that the edit c.
  explicit FormWindow(const QStringList& paths) {
    window.setObjectName("probe");
    for (const QString& path : paths) {
      QWidget* parent = &window;
      const QStringList names = path.split('\\');
      for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        // Looks among direct children only, so that "box\\a" and "box\\b" share one box, while a
        // widget of the same name deeper down is not taken for it.
        QWidget* next = parent->findChild<QWidget*>(names[i], Qt::FindDirectChildrenOnly);
        if (!next) {
          next = new QSplitter(parent);
          next->setObjectName(names[i]);
        }
        parent = next;
      }
      auto* edit = new QLineEdit(parent);
      edit->setObjectName(names.back());
      edits[path] = edit;
    }
  }
  // The path must be one given to the constructor: value() returns a null pointer for any other,
  // and it is dereferenced here.
  QString text(const QString& path) const { return edits.value(path)->text(); }
  QWidget window;
  QMap<QString, QLineEdit*> edits;
};

// The reason must match exactly; part may stand in either the path or the detail, and its case
// counts.
bool Has(const QList<Tenax::Diagnostic>& ds, Tenax::NotKept why, const QString& part) {
  for (const auto& d : ds)
    if (d.reason == why && (d.path.contains(part) || d.detail.contains(part))) return true;
  return false;
}

class MovesTest : public UpgradeTest {
 protected:
  // Session one: each path's line edit holds its own path.
  void SaveFirst(const QStringList& paths, int version = 0) {
    FormWindow f(paths);
    Tenax::KeeperOptions o = Manual();
    o.stateVersion = version;
    auto* k = new Tenax::Keeper(&f.window, "probe", o);
    // Since each text is the path it was saved under, a later session can tell from the text alone
    // which section a widget was restored from.
    for (auto it = f.edits.begin(); it != f.edits.end(); ++it) it.value()->setText(it.key());
    ASSERT_TRUE(k->save());
  }
  bool HasSection(const std::string& path) const {
    // Sections in the file start with the window's name, so "box\\a" is looked up as
    // [probe\box\a]. The paths in renamed, in forget() and in the migration's editor leave that
    // name out.
    return StateText().find("[probe\\" + path + "]") != std::string::npos;
  }
};

TEST_F(MovesTest, AWidgetWrappedInANewSplitterComesBackOnlyWhenRenamedSaysSo) {
  SaveFirst({"title", "other"});
  {
    FormWindow f({"split\\title", "other"});
    auto* k = new Tenax::Keeper(&f.window, "probe", Manual());
    k->restore();
    EXPECT_EQ(f.text("split\\title"), "");  // never guessed by its name
    EXPECT_EQ(f.text("other"), "other");
    EXPECT_TRUE(Has(k->diagnostics(), Tenax::NotKept::NoWidget, "split\\title"))
        << Lines(k->diagnostics()).join('\n').toStdString();
    ASSERT_TRUE(k->save());
    EXPECT_TRUE(HasSection("title"));  // carried over, not deleted
  }
  // The same upgrade, with renamed from its first session.
  std::filesystem::remove(File("probe.ini"));
  SaveFirst({"title", "other"});
  Tenax::KeeperOptions o = Manual();
  o.renamed = {{"title", "split\\title"}};
  FormWindow f({"split\\title", "other"});
  auto* k = new Tenax::Keeper(&f.window, "probe", o);
  k->restore();
  EXPECT_EQ(f.text("split\\title"), "title");
  ASSERT_TRUE(k->save());
  EXPECT_TRUE(HasSection("split\\title"));
  EXPECT_FALSE(HasSection("title"));
}

TEST_F(MovesTest, AContainerRenamedTakesEverythingUnderIt) {
  SaveFirst({"box\\a", "box\\b", "box\\inner\\c"});
  Tenax::KeeperOptions o = Manual();
  o.renamed = {{"box", "panel"}};
  FormWindow f({"panel\\a", "panel\\b", "panel\\inner\\c"});
  auto* k = new Tenax::Keeper(&f.window, "probe", o);
  EXPECT_TRUE(k->restore());
  // Only the section names move. The content is untouched, so the edits still show the old paths
  // they were filled with.
  EXPECT_EQ(f.text("panel\\a"), "box\\a");
  EXPECT_EQ(f.text("panel\\b"), "box\\b");
  EXPECT_EQ(f.text("panel\\inner\\c"), "box\\inner\\c");
  ASSERT_TRUE(k->save());
  EXPECT_FALSE(HasSection("box\\a"));
  EXPECT_TRUE(HasSection("panel\\inner\\c"));
}

TEST_F(MovesTest, ABadRenamedMapIsRefusedWholeAndMovesNothing) {
  // The targets "c" and "C" count as one, and "a" to "A" as a move onto itself: paths are compared
  // without regard to case. The last field is a phrase that the Refused diagnostic must contain.
  const struct {
    const char* name;
    QMap<QString, QString> renamed;
    const char* says;
  } cases[] = {
      {"cycle", {{"a", "b"}, {"b", "a"}}, "cycle"},
      {"two onto one", {{"a", "c"}, {"x", "C"}}, "both move onto"},
      {"onto itself", {{"a", "A"}}, "onto itself"},
      {"under itself", {{"a", "a\\b"}}, "under itself"},
  };
  SaveFirst({"a", "x"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tenax::KeeperOptions o = Manual();
    o.renamed = c.renamed;
    // The window has only the targets of the maps, not the saved "a" and "x". Any move carried out
    // in spite of the refusal would therefore show up as text in one of these edits.
    FormWindow f({"b", "c", "a\\b"});
    auto* k = new Tenax::Keeper(&f.window, "probe", o);
    k->restore();
    EXPECT_TRUE(Has(k->diagnostics(), Tenax::NotKept::Refused, c.says))
        << Lines(k->diagnostics()).join('\n').toStdString();
    EXPECT_EQ(f.text("b") + f.text("c") + f.text("a\\b"), "");
  }
}

TEST_F(MovesTest, AnOlderStateIsMigratedOnceAndAFailedMigrationTouchesNothing) {
  SaveFirst({"title", "obsolete"}, 1);
  const std::string before = StateText();
  {
    // Fails: the file stays, the window starts as built, nothing is saved over it.
    Tenax::KeeperOptions o = Manual();
    o.stateVersion = 2;
    o.migrate = [](int, Tenax::StateEditor& s) -> bool {
      // An edit made before the throw: the file comparison below shows that a half-done migration
      // is dropped as a whole.
      s.removeSection("title");
      throw std::runtime_error("no way");
    };
    FormWindow f({"title"});
    f.edits["title"]->setText("as built");
    auto* k = new Tenax::Keeper(&f.window, "probe", o);
    k->restore();
    EXPECT_EQ(f.text("title"), "as built");
    EXPECT_TRUE(Has(k->diagnostics(), Tenax::NotKept::Failed, "no way"));
    EXPECT_FALSE(k->save());
    EXPECT_EQ(StateText(), before);
  }
  int calls = 0;
  int from = -1;
  Tenax::KeeperOptions o = Manual();
  o.stateVersion = 2;
  o.migrate = [&](int stored, Tenax::StateEditor& s) {
    ++calls;
    from = stored;
    EXPECT_EQ(s.value("title", "TEXT"), "title");
    s.removeSection("obsolete");
    // renameKey onto a key that exists, here TEXT itself, returns false. The migration thus
    // succeeds only if the section was renamed and this second call was refused.
    return s.renameSection("title", "heading") && s.renameKey("heading", "TEXT", "TEXT") == false;
  };
  // The first session migrates from 1 and saves as version 2. The second finds version 2 and must
  // not migrate again, so calls stays at 1 while the text still arrives.
  for (int session = 0; session < 2; ++session) {
    FormWindow f({"heading"});
    auto* k = new Tenax::Keeper(&f.window, "probe", o);
    EXPECT_TRUE(k->restore());
    EXPECT_EQ(f.text("heading"), "title");
    ASSERT_TRUE(k->save());
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(from, 1);
  EXPECT_FALSE(HasSection("obsolete"));
  EXPECT_NE(StateText().find("STATEVERSION=2"), std::string::npos);
}

TEST_F(MovesTest, TheEditorRenamesAndRemovesKeys) {
  SaveFirst({"title"}, 1);
  Tenax::KeeperOptions o = Manual();
  o.stateVersion = 2;
  o.migrate = [](int, Tenax::StateEditor& s) {
    EXPECT_TRUE(s.copySection("title", "copy"));
    EXPECT_FALSE(s.copySection("title", "copy"));  // taken
    EXPECT_TRUE(s.renameKey("copy", "TEXT", "OLDTEXT"));
    s.removeKey("title", "TEXT");
    // The sections are sorted because the test does not depend on the order in which the editor
    // lists them.
    QStringList sections = s.sections();
    sections.sort();
    EXPECT_EQ(sections, QStringList({"", "copy", "title"}));
    return true;
  };
  FormWindow f({"title", "copy"});
  auto* k = new Tenax::Keeper(&f.window, "probe", o);
  k->restore();
  EXPECT_EQ(f.text("title"), "");
  EXPECT_EQ(f.text("copy"), "");
  // There is no save() in this test, so finding OLDTEXT here shows that the migrated state reaches
  // the file without one.
  EXPECT_NE(StateText().find("OLDTEXT="), std::string::npos);
}

TEST_F(MovesTest, ANewerStateIsReadAndKeptAsideAtTheFirstSave) {
  SaveFirst({"title"}, 3);
  const std::string newer = StateText();
  FormWindow f({"title"});
  Tenax::KeeperOptions o = Manual();
  o.stateVersion = 2;
  auto* k = new Tenax::Keeper(&f.window, "probe", o);
  EXPECT_TRUE(k->restore());
  EXPECT_EQ(f.text("title"), "title");
  // The changed text makes the new state differ from the old in more than its version, so the copy
  // set aside can match only if it was taken from the file before this save.
  f.edits["title"]->setText("older");
  ASSERT_TRUE(k->save());
  std::ifstream aside(File("probe.ini") + ".v3");
  std::stringstream s;
  s << aside.rdbuf();
  EXPECT_EQ(s.str(), newer);
  EXPECT_NE(StateText().find("STATEVERSION=2"), std::string::npos);
}

TEST_F(MovesTest, AVersionThatIsNoNumberIsTakenForZeroAndReported) {
  SaveFirst({"title"}, 1);
  std::string text = StateText();
  // 14 is the length of "STATEVERSION=1", so just that entry is replaced and the rest of the file
  // stays valid.
  text.replace(text.find("STATEVERSION=1"), 14, "STATEVERSION=x1");
  std::ofstream(File("probe.ini"), std::ios::trunc) << text;
  // Starts at -1 so that the 0 expected below proves that the migration ran. It does run because
  // the unreadable version counts as 0, which is lower than the 1 asked for.
  int from = -1;
  Tenax::KeeperOptions o = Manual();
  o.stateVersion = 1;
  o.migrate = [&](int stored, Tenax::StateEditor&) {
    from = stored;
    return true;
  };
  FormWindow f({"title"});
  auto* k = new Tenax::Keeper(&f.window, "probe", o);
  k->restore();
  EXPECT_EQ(from, 0);
  EXPECT_TRUE(Has(k->diagnostics(), Tenax::NotKept::Unparsable, "STATEVERSION"));
  EXPECT_EQ(f.text("title"), "title");
}

TEST_F(MovesTest, ForgetDropsWhatNoWidgetTakes) {
  SaveFirst({"gone", "box\\gone", "kept"});
  FormWindow f({"kept"});
  auto* k = new Tenax::Keeper(&f.window, "probe", Manual());
  k->restore();
  // Names the container, and what lies under it goes at the next save. "gone" has no widget
  // either, but it was not forgotten and is carried over.
  k->forget("box");
  ASSERT_TRUE(k->save());
  EXPECT_TRUE(HasSection("gone"));
  EXPECT_FALSE(HasSection("box\\gone"));
}

TEST_F(UpgradeTest, AMainWindowsDocksCarryTheStateVersion) {
  // One start of the application: the dock is built on the left, the state is restored, and then
  // the dock is moved to the right if change is set. The result pairs what restore() returned with
  // whether the dock ended up on the right.
  const auto session = [this](int version, bool change) {
    QMainWindow m;
    m.setObjectName("probe");
    auto* dock = new QDockWidget(&m);
    dock->setObjectName("dock");
    m.addDockWidget(Qt::LeftDockWidgetArea, dock);
    Tenax::KeeperOptions o = Manual();
    o.stateVersion = version;
    auto* k = new Tenax::Keeper(&m, "probe", o);
    const bool ok = k->restore();
    // Must come after restore(), which could otherwise move the dock again, and before save(),
    // which is to store the right side.
    if (change) m.addDockWidget(Qt::RightDockWidgetArea, dock);
    const bool right = m.dockWidgetArea(dock) == Qt::RightDockWidgetArea;
    EXPECT_TRUE(k->save());
    return std::pair(ok, right);
  };
  // Leaves the dock saved on the right under version 1. Its result is ignored, as there was no
  // state to restore yet.
  session(1, true);
  EXPECT_EQ(session(1, false), std::pair(true, true));
  // Another version's docks are not applied: the window keeps the application's.
  EXPECT_EQ(session(2, false), std::pair(false, false));
}

}  // namespace
