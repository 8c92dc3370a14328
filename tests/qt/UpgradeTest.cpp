// A new version of the application over the state an older one saved: columns found by their
// keys. Each session is a new window and keeper over the same folder, as a new start is.
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "KeeperFixture.h"

namespace {

// A window with one table view whose columns are named by Columns.
struct TableWindow {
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
  Tenax::KeeperOptions Manual() const {
    Tenax::KeeperOptions o = Options();
    o.autoSave = false;
    return o;
  }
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
  h->moveSection(h->visualIndex(t.column("C")), 0);
  h->setSectionHidden(t.column("C"), true);
  h->setSortIndicator(t.column("B"), Qt::DescendingOrder);
}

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
    if (const int n = t.column("New"); n >= 0) {
      EXPECT_EQ(h->sectionSize(n), 100);
    }
    // The hidden column keeps its width, shown again and through another save.
    ASSERT_TRUE(k->save());
    h->setSectionHidden(cc, false);
    EXPECT_EQ(h->sectionSize(cc), 300);
  }
}

TEST_F(UpgradeTest, AColumnHiddenThisSessionKeepsItsWidth) {
  {
    TableWindow t({"A", "B"});
    auto* k = new Tenax::Keeper(&t.window, "probe", Manual());
    t.header()->resizeSection(1, 280);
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
  EXPECT_FALSE(k->restore());
  EXPECT_EQ(t.header()->sectionSize(0), 100);
}

}  // namespace
