// How the panel's save and restore scale with the number of controls, and what the demo costs.
//
// Mixed panel: a form whose panel holds N controls, taken in turn from six kinds (edit, check
// box, combo box of 8 items, memo of 20 lines, 10 x 10 grid, list box of 10 items), N = 100,
// 1,000 and 10,000. The form is not shown.
//  - Save: SaveConfig, with one edit changed between saves so that every save really writes.
//  - Restore: LoadConfig, alternating between two state files that differ in every control, so
//    that every restore really changes the widgets.
//  - Floor: one write of the bytes that the save wrote to a fresh file (with and without fsync;
//    the save flushes its file to disk, so the fsync floor is the fair one).
//  - Floors, the work no implementation can skip: the getter floor (every kept value read out
//    of the controls into memory), the setter floor (every value the restore sets, set from
//    memory), the commit floor (the file's bytes to a temporary file, fsync, rename, fsync of
//    the folder) and reading the file; the closing tables give each target's ratio.
//  - Peer: the same widgets as a plain Qt form holds them (in containers of 100), saved and
//    restored by hand with QSettings, one value per widget by object name: what the panel
//    spares a Qt programmer, and the time it must beat.
// Demo: the demonstration's main form as it ships; save and restore are its hide and show hooks
// (master file, panel, dialogs), and start-up is the time from creating the forms to the main
// window shown on screen, in this process and in a fresh process of its own, beside a fresh
// process of a plain Qt program showing one empty window, and one showing a window with one
// label (an empty window draws no text, so it never loads the font database).
// After the runs, a table gives the times per operation and per control, the growth from each
// N to the next, and the ratio of the save to the floor.
// Memory: a fresh process restores a panel from a state file of 2 million short lines and
// reports how far the restore raised its peak resident memory, over the file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FontForm.h"
#include "MainForm.h"
#include "PeakMemory.h"

extern char** environ;

namespace {

constexpr const char* kStartupVar = "TENAX_BENCH_STARTUP";
constexpr const char* kEmptyWindowVar = "TENAX_BENCH_EMPTY_WINDOW";
constexpr const char* kMemoryVar = "TENAX_BENCH_MEMORY_FILE";
std::string g_dir;

// A form named Form1 with a panel of N mixed controls, in one of two states.
class MixedForm {
 public:
  explicit MixedForm(int n) {
    FForm = new TForm(nullptr);
    FForm->SetName("Form1");
    FPanel = new TTenaxPanel(FForm);
    FPanel->SetName("TenaxPanel1");
    FPanel->SetParent(FForm);
    FPanel->SetraiseExceptions(false);
    for (int i = 0; i < n; ++i) Add(i);
  }
  ~MixedForm() { TComponent::Free(FForm); }

  TTenaxPanel& Panel() { return *FPanel; }
  TEdit& FirstEdit() { return *static_cast<TEdit*>(FControls[0]); }
  int Count() const { return static_cast<int>(FControls.size()); }
  const std::vector<TControl*>& Controls() const { return FControls; }

  // Gives every control the values of state 0 or 1.
  void SetState(int s) {
    for (size_t i = 0; i < FControls.size(); ++i) {
      const std::string v = "v" + std::to_string(s) + "-" + std::to_string(i);
      TControl* c = FControls[i];
      switch (i % 6) {
        case 0:
          c->SetText("edit " + v);
          break;
        case 1:
          static_cast<TCheckBox*>(c)->SetChecked(s == 1);
          break;
        case 2:
          static_cast<TComboBox*>(c)->SetItemIndex(static_cast<int>(i + s) % 8);
          break;
        case 3: {
          TStrings& lines = static_cast<TMemo*>(c)->Lines();
          std::string text;
          for (int l = 0; l < 20; ++l) text += "line " + std::to_string(l) + " of " + v + "\n";
          lines.SetText(text);
          break;
        }
        case 4: {
          auto* g = static_cast<TStringGrid*>(c);
          for (int col = 0; col < 10; ++col)
            for (int row = 0; row < 10; ++row)
              g->SetCells(col, row, std::to_string(col) + "," + std::to_string(row) + " " + v);
          break;
        }
        case 5:
          static_cast<TListBox*>(c)->SetItemIndex(static_cast<int>(i + s) % 10);
          break;
      }
    }
  }

 private:
  void Add(int i) {
    const std::string name = "C" + std::to_string(i);
    TControl* c = nullptr;
    switch (i % 6) {
      case 0:
        c = new TEdit(FForm);
        break;
      case 1:
        c = new TCheckBox(FForm);
        break;
      case 2: {
        auto* b = new TComboBox(FForm);
        for (int k = 0; k < 8; ++k) b->Items().Add("item " + std::to_string(k));
        c = b;
        break;
      }
      case 3:
        c = new TMemo(FForm);
        break;
      case 4: {
        auto* g = new TStringGrid(FForm);
        g->SetColCount(10);
        g->SetRowCount(10);
        c = g;
        break;
      }
      case 5: {
        auto* l = new TListBox(FForm);
        for (int k = 0; k < 10; ++k) l->Items().Add("entry " + std::to_string(k));
        c = l;
        break;
      }
    }
    c->SetName(name);
    c->SetParent(FPanel);
    FControls.push_back(c);
  }

  TForm* FForm = nullptr;
  TTenaxPanel* FPanel = nullptr;
  std::vector<TControl*> FControls;
};

// One form per N, built on first use, with its two state files saved.
struct Fixture {
  std::unique_ptr<MixedForm> Form;
  std::string Files[2];
  std::string SavedBytes;  // what a save of state 0 writes
  // The state the widgets hold: a restore or the setter floor goes to the other one, so that
  // every run, its first iteration included, changes every value.
  int State = 1;
};

std::map<int, Fixture> g_fixtures;

Fixture& FixtureFor(int n) {
  auto [it, fresh] = g_fixtures.try_emplace(n);
  Fixture& f = it->second;
  if (fresh) {
    f.Form = std::make_unique<MixedForm>(n);
    // The widgets' own start-up work (delayed layouts) runs as an application's first events.
    Application->ProcessMessages();
    for (int s = 0; s < 2; ++s) {
      f.Files[s] = g_dir + "/mixed-" + std::to_string(n) + "-" + std::to_string(s) + ".INI";
      f.Form->SetState(s);
      f.Form->Panel().SetINIFileName(f.Files[s]);
      f.Form->Panel().SaveConfig();
      Application->ProcessMessages();
      if (!f.Form->Panel().ErrorDetail().empty())
        std::fprintf(stderr, "save failed: %s\n", f.Form->Panel().ErrorDetail().c_str());
    }
    f.SavedBytes = ReadFileBytes(f.Files[0]);
  }
  return f;
}

// --- the floors: the work no save or restore can skip ---

// Every value a save keeps of one control, as read out of it.
struct KeptValues {
  std::string Text;
  bool Visible = false, Enabled = false;
  int Color = 0;
  std::string FontName;
  int FontColor = 0, FontHeight = 0, FontPpi = 0, FontSize = 0, FontPitch = 0;
  bool Bold = false, Italic = false;
  int State = 0, ItemIndex = 0, SelCount = 0;
  std::vector<std::string> Lines, Cells;
};

// The getter floor: every kept value read out of the controls into memory (what the save
// writes to the file: the text, visibility, enabled, colour and font block of every control,
// then its kind's values), no file.
void ReadKept(const MixedForm& form, std::vector<KeptValues>& out, TFont& scratch) {
  const auto& controls = form.Controls();
  out.resize(controls.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    TControl* c = controls[i];
    KeptValues& v = out[i];
    v.Text = c->Text();
    v.Visible = c->Visible();
    v.Enabled = c->Enabled();
    v.Color = c->Color();
    scratch.Assign(c->Font());
    v.FontName = scratch.Name();
    v.FontColor = scratch.Color();
    v.FontHeight = scratch.Height();
    v.FontPpi = scratch.PixelsPerInch();
    v.FontSize = scratch.Size();
    v.FontPitch = static_cast<int>(scratch.Pitch());
    v.Bold = scratch.Style().Contains(fsBold);
    v.Italic = scratch.Style().Contains(fsItalic);
    switch (i % 6) {
      case 1:
        v.State = static_cast<int>(static_cast<TCheckBox*>(c)->State());
        break;
      case 2:
        v.ItemIndex = static_cast<TComboBox*>(c)->ItemIndex();
        break;
      case 3:
        v.Lines = static_cast<TMemo*>(c)->Lines().ToVector();
        break;
      case 4: {
        auto* g = static_cast<TStringGrid*>(c);
        v.Cells.clear();
        for (int col = 0; col < g->ColCount(); ++col)
          for (int row = 0; row < g->RowCount(); ++row) v.Cells.push_back(g->Cells(col, row));
        break;
      }
      case 5: {
        auto* l = static_cast<TListBox*>(c);
        v.SelCount = l->SelCount();
        v.ItemIndex = l->ItemIndex();
        break;
      }
    }
  }
}

// The setter floor: the values a restore sets, set from memory with the setters the restore
// uses (the text of every control but a memo, then its kind's values; a memo's lines in one
// update), no file.
[[gnu::noinline]] void SetKept(MixedForm& form, const std::vector<KeptValues>& values) {
  const auto& controls = form.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    TControl* c = controls[i];
    const KeptValues& v = values[i];
    if (i % 6 != 3) c->SetText(v.Text);
    switch (i % 6) {
      case 1:
        static_cast<TCheckBox*>(c)->SetState(static_cast<TCheckBoxState>(v.State));
        break;
      case 2: {
        auto* b = static_cast<TComboBox*>(c);
        b->SetItemIndex(v.ItemIndex);
        b->SetText(v.Text);
        break;
      }
      case 3: {
        TStrings& lines = static_cast<TMemo*>(c)->Lines();
        lines.BeginUpdate();
        lines.Clear();
        lines.AddStrings(v.Lines);
        lines.EndUpdate();
        break;
      }
      case 4: {
        auto* g = static_cast<TStringGrid*>(c);
        for (int col = 0, k = 0; col < g->ColCount(); ++col)
          for (int row = 0; row < g->RowCount(); ++row, ++k) g->SetCells(col, row, v.Cells[k]);
        break;
      }
      case 5:
        static_cast<TListBox*>(c)->SetItemIndex(v.ItemIndex);
        break;
    }
  }
}

void BM_GetterFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture& f = FixtureFor(n);
  f.Form->SetState(0);
  f.State = 0;
  Application->ProcessMessages();
  std::vector<KeptValues> values;
  TFont scratch;
  for (auto _ : state) {
    ReadKept(*f.Form, values, scratch);
    benchmark::DoNotOptimize(values.data());
  }
}

// Alternates between the two states, as the restore does, so that every value really changes.
void BM_SetterFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture& f = FixtureFor(n);
  std::vector<KeptValues> values[2];
  TFont scratch;
  for (int s = 0; s < 2; ++s) {
    f.Form->SetState(s);
    ReadKept(*f.Form, values[s], scratch);
  }
  f.State = 1;
  Application->ProcessMessages();
  for (auto _ : state) {
    f.State = 1 - f.State;
    SetKept(*f.Form, values[f.State]);
    Application->ProcessMessages();
  }
}

// The commit floor: the bytes of the state file to a temporary file in the same folder, flushed,
// renamed over the file, and the folder flushed so that the rename is on disk too.
void BM_CommitFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& bytes = FixtureFor(n).SavedBytes;
  const std::string path = g_dir + "/commit-" + std::to_string(n) + ".INI", tmp = path + ".tmp";
  for (auto _ : state) {
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
      state.SkipWithError("commit failed");
      break;
    }
    int dir = open(g_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0) state.SkipWithError("folder fsync failed");
    if (dir >= 0) close(dir);
  }
}

// Reading the file a restore reads, whole, into memory.
void BM_ReadFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture& f = FixtureFor(n);
  int i = 0;
  for (auto _ : state) {
    const std::string bytes = ReadFileBytes(f.Files[++i % 2]);
    if (bytes.empty()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_Save(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture& f = FixtureFor(n);
  TTenaxPanel& panel = f.Form->Panel();
  f.Form->SetState(0);
  f.State = 0;
  Application->ProcessMessages();
  panel.SetINIFileName(g_dir + "/save-" + std::to_string(n) + ".INI");
  int i = 0;
  for (auto _ : state) {
    // One changed value makes the bytes differ from the file's, so the save writes.
    f.Form->FirstEdit().SetText(++i % 2 ? "edit odd" : "edit even");
    panel.SaveConfig();
    Application->ProcessMessages();
  }
  if (!panel.ErrorDetail().empty()) state.SkipWithError(panel.ErrorDetail().c_str());
  state.counters["us_per_control"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["file_KB"] = static_cast<double>(f.SavedBytes.size()) / 1024.0;
}

// The save as it was before the panel kept its accessor between saves, and as it still is over
// a file that another process wrote meanwhile: the file's times change before every save, so
// the save reads and parses it again.
void BM_SaveOverChangedFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture& f = FixtureFor(n);
  TTenaxPanel& panel = f.Form->Panel();
  f.Form->SetState(0);
  f.State = 0;
  Application->ProcessMessages();
  const std::string file = g_dir + "/changed-" + std::to_string(n) + ".INI";
  panel.SetINIFileName(file);
  int i = 0;
  for (auto _ : state) {
    f.Form->FirstEdit().SetText(++i % 2 ? "edit odd" : "edit even");
    utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
    panel.SaveConfig();
    Application->ProcessMessages();
  }
  if (!panel.ErrorDetail().empty()) state.SkipWithError(panel.ErrorDetail().c_str());
}

void BM_Restore(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture& f = FixtureFor(n);
  TTenaxPanel& panel = f.Form->Panel();
  for (auto _ : state) {
    f.State = 1 - f.State;
    panel.SetINIFileName(f.Files[f.State]);
    panel.LoadConfig();
    // What the widgets posted (layout, repaint) runs as the event loop would run it next.
    Application->ProcessMessages();
  }
  if (!panel.ErrorDetail().empty()) state.SkipWithError(panel.ErrorDetail().c_str());
  state.counters["us_per_control"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// --- the hand-written peer ---

// The same N widgets as a plain Qt form would hold them, in containers of 100, saved and
// restored as a Qt programmer writes it by hand: one QSettings value per widget, keyed by its
// object name and its container's.
class PeerForm {
 public:
  explicit PeerForm(int n) {
    QWidget* box = nullptr;
    for (int i = 0; i < n; ++i) {
      if (i % 100 == 0) {
        box = new QWidget(&FRoot);
        box->setObjectName(QString("Box%1").arg(i / 100));
      }
      QWidget* w = nullptr;
      switch (i % 6) {
        case 0:
          w = new QLineEdit(box);
          break;
        case 1:
          w = new QCheckBox(box);
          break;
        case 2: {
          auto* b = new QComboBox(box);
          for (int k = 0; k < 8; ++k) b->addItem(QString("item %1").arg(k));
          w = b;
          break;
        }
        case 3:
          w = new QPlainTextEdit(box);
          break;
        case 4:
          w = new QTableWidget(10, 10, box);
          break;
        case 5: {
          auto* l = new QListWidget(box);
          for (int k = 0; k < 10; ++k) l->addItem(QString("entry %1").arg(k));
          w = l;
          break;
        }
      }
      w->setObjectName(QString("C%1").arg(i));
      FWidgets.push_back(w);
    }
  }

  QLineEdit& FirstEdit() { return *static_cast<QLineEdit*>(FWidgets[0]); }

  void SetState(int s) {
    for (size_t i = 0; i < FWidgets.size(); ++i) {
      const QString v = QString("v%1-%2").arg(s).arg(i);
      QWidget* w = FWidgets[i];
      switch (i % 6) {
        case 0:
          static_cast<QLineEdit*>(w)->setText("edit " + v);
          break;
        case 1:
          static_cast<QCheckBox*>(w)->setChecked(s == 1);
          break;
        case 2:
          static_cast<QComboBox*>(w)->setCurrentIndex(static_cast<int>(i + s) % 8);
          break;
        case 3: {
          QString text;
          for (int l = 0; l < 20; ++l) text += QString("line %1 of %2\n").arg(l).arg(v);
          static_cast<QPlainTextEdit*>(w)->setPlainText(text);
          break;
        }
        case 4: {
          auto* t = static_cast<QTableWidget*>(w);
          for (int col = 0; col < 10; ++col)
            for (int row = 0; row < 10; ++row)
              t->setItem(row, col,
                         new QTableWidgetItem(QString("%1,%2 %3").arg(col).arg(row).arg(v)));
          break;
        }
        case 5:
          static_cast<QListWidget*>(w)->setCurrentRow(static_cast<int>(i + s) % 10);
          break;
      }
    }
  }

  void Save(const QString& file) {
    QSettings ini(file, QSettings::IniFormat);
    for (size_t i = 0; i < FWidgets.size(); ++i) {
      QWidget* w = FWidgets[i];
      const QString key = w->parentWidget()->objectName() + "/" + w->objectName();
      switch (i % 6) {
        case 0:
          ini.setValue(key, static_cast<QLineEdit*>(w)->text());
          break;
        case 1:
          ini.setValue(key, static_cast<QCheckBox*>(w)->isChecked());
          break;
        case 2:
          ini.setValue(key, static_cast<QComboBox*>(w)->currentIndex());
          break;
        case 3:
          ini.setValue(key, static_cast<QPlainTextEdit*>(w)->toPlainText());
          break;
        case 4: {
          auto* t = static_cast<QTableWidget*>(w);
          QStringList cells;
          for (int row = 0; row < t->rowCount(); ++row)
            for (int col = 0; col < t->columnCount(); ++col) {
              const QTableWidgetItem* item = t->item(row, col);
              cells << (item ? item->text() : QString());
            }
          ini.setValue(key, cells);
          break;
        }
        case 5:
          ini.setValue(key, static_cast<QListWidget*>(w)->currentRow());
          break;
      }
    }
    ini.setValue("window/geometry", FRoot.saveGeometry());
    ini.sync();
  }

  void Restore(const QString& file) {
    QSettings ini(file, QSettings::IniFormat);
    for (size_t i = 0; i < FWidgets.size(); ++i) {
      QWidget* w = FWidgets[i];
      const QString key = w->parentWidget()->objectName() + "/" + w->objectName();
      const QVariant v = ini.value(key);
      switch (i % 6) {
        case 0:
          static_cast<QLineEdit*>(w)->setText(v.toString());
          break;
        case 1:
          static_cast<QCheckBox*>(w)->setChecked(v.toBool());
          break;
        case 2:
          static_cast<QComboBox*>(w)->setCurrentIndex(v.toInt());
          break;
        case 3:
          static_cast<QPlainTextEdit*>(w)->setPlainText(v.toString());
          break;
        case 4: {
          auto* t = static_cast<QTableWidget*>(w);
          const QStringList cells = v.toStringList();
          for (int row = 0, k = 0; row < t->rowCount(); ++row)
            for (int col = 0; col < t->columnCount(); ++col, ++k) {
              const QString text = k < cells.size() ? cells[k] : QString();
              if (QTableWidgetItem* item = t->item(row, col))
                item->setText(text);
              else
                t->setItem(row, col, new QTableWidgetItem(text));
            }
          break;
        }
        case 5:
          static_cast<QListWidget*>(w)->setCurrentRow(v.toInt());
          break;
      }
    }
    FRoot.restoreGeometry(ini.value("window/geometry").toByteArray());
  }

 private:
  QWidget FRoot;
  std::vector<QWidget*> FWidgets;
};

struct PeerFixture {
  std::unique_ptr<PeerForm> Form;
  QString Files[2];
  int State = 1;  // as Fixture::State
};

std::map<int, PeerFixture> g_peers;

PeerFixture& PeerFor(int n) {
  auto [it, fresh] = g_peers.try_emplace(n);
  PeerFixture& f = it->second;
  if (fresh) {
    f.Form = std::make_unique<PeerForm>(n);
    QCoreApplication::processEvents();
    for (int s = 0; s < 2; ++s) {
      f.Files[s] = QString::fromStdString(g_dir + "/peer-" + std::to_string(n) + "-" +
                                          std::to_string(s) + ".ini");
      f.Form->SetState(s);
      f.Form->Save(f.Files[s]);
    }
  }
  return f;
}

void BM_PeerSave(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PeerFixture& f = PeerFor(n);
  f.Form->SetState(0);
  f.State = 0;
  QCoreApplication::processEvents();
  const QString file = QString::fromStdString(g_dir + "/peer-save-" + std::to_string(n) + ".ini");
  int i = 0;
  for (auto _ : state) {
    f.Form->FirstEdit().setText(++i % 2 ? "edit odd" : "edit even");
    f.Form->Save(file);
    QCoreApplication::processEvents();
  }
}

void BM_PeerRestore(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PeerFixture& f = PeerFor(n);
  for (auto _ : state) {
    f.State = 1 - f.State;
    f.Form->Restore(f.Files[f.State]);
    QCoreApplication::processEvents();
  }
}

void RawWrite(benchmark::State& state, bool sync) {
  const int n = static_cast<int>(state.range(0));
  const std::string& bytes = FixtureFor(n).SavedBytes;
  const std::string path = g_dir + "/raw-" + std::to_string(n) + ".INI";
  for (auto _ : state) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        (sync && fsync(fd) != 0)) {
      state.SkipWithError("raw write failed");
      break;
    }
    close(fd);
  }
}
void BM_FloorWrite(benchmark::State& state) {
  RawWrite(state, false);
}
void BM_FloorWriteFsync(benchmark::State& state) {
  RawWrite(state, true);
}

// --- the demonstration ---

// Waits until the main form's window is on screen.
void WaitShown() {
  QWindow* w = Form1->Handle()->windowHandle();
  for (int spins = 0; spins < 10000 && !(w && w->isExposed()); ++spins) {
    QGuiApplication::processEvents(QEventLoop::AllEvents, 1);
    w = Form1->Handle()->windowHandle();
  }
}

void CreateDemo() {
  Application->CreateForm(Form1);
  Application->CreateForm(FontForm);
}

void BM_DemoSave(benchmark::State& state) {
  SetWindowsDirectory(g_dir + "/demo");
  CreateDemo();
  int i = 0;
  for (auto _ : state) {
    Form1->Edit1->SetText(++i % 2 ? "odd" : "even");
    Form1->OnHide(Form1);  // the panel's hook: master file, panel, dialogs
  }
  Application->Teardown();
}

void BM_DemoRestore(benchmark::State& state) {
  SetWindowsDirectory(g_dir + "/demo");
  CreateDemo();
  Form1->OnHide(Form1);
  for (auto _ : state) Form1->OnShow(Form1);  // master file, panel, dialogs
  if (!Form1->TenaxPanel1->ErrorDetail().empty())
    state.SkipWithError(Form1->TenaxPanel1->ErrorDetail().c_str());
  Application->Teardown();
}

// Creating the forms, restoring their state and showing the main window, in this process.
void BM_DemoStartup(benchmark::State& state) {
  SetWindowsDirectory(g_dir + "/demo");
  for (auto _ : state) {
    CreateDemo();
    Form1->Show();
    WaitShown();
    state.PauseTiming();
    Application->Teardown();  // hides the main form, which saves
    state.ResumeTiming();
  }
}

// A fresh process of this program with Variable set to Value, from its start to the moment it
// reports its first window shown.
void StartupProcess(benchmark::State& state, const char* variable, const std::string& value) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(variable) + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = exe;
  std::vector<char*> argv{arg0.data(), nullptr};
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) break;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char byte = 0;
    const bool ready = spawned == 0 && read(fds[0], &byte, 1) == 1;
    const auto shown = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    if (!ready) {
      state.SkipWithError("the child did not show its window");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
}

void BM_DemoStartupProcess(benchmark::State& state) {
  StartupProcess(state, kStartupVar, g_dir + "/demo");
}

// The yardstick: a new process of a plain Qt Widgets program showing one empty window.
void BM_EmptyWindowProcess(benchmark::State& state) {
  StartupProcess(state, kEmptyWindowVar, "1");
}

// A yardstick that draws text: a window holding one label pays for the font database and the
// fonts of its text, as every window that shows text does; an empty window pays for neither.
void BM_LabelWindowProcess(benchmark::State& state) {
  StartupProcess(state, kEmptyWindowVar, "label");
}

int EmptyWindowChild(int argc, char** argv, bool label) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  if (label) (new QLabel("Kept across runs", &window))->move(10, 10);
  window.show();
  for (int spins = 0;
       spins < 10000 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++spins)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  const char byte = 1;
  if (write(STDOUT_FILENO, &byte, 1) != 1) return 1;
  std::_Exit(0);
}

// The child of BM_DemoStartupProcess: start as the demo does, show the main window, report.
int StartupChild(int argc, char** argv, const char* dir) {
  TApplication application(argc, argv);
  SetWindowsDirectory(dir);
  GetFormatSettings();
  Application->Initialize();
  CreateDemo();
  Form1->Show();
  WaitShown();
  const char byte = 1;
  if (write(STDOUT_FILENO, &byte, 1) != 1) return 1;
  std::_Exit(0);  // no teardown: the state of this run is not what is measured
}

// The child of the memory figure: a panel of a few controls restored from File; prints the
// peak before and after.
int MemoryChild(int argc, char** argv, const char* file) {
  TApplication application(argc, argv);
  GetFormatSettings();
  MixedForm form(6);
  Application->ProcessMessages();
  const long before = PeakKiB();
  form.Panel().SetINIFileName(file);
  form.Panel().LoadConfig();
  const long after = PeakKiB();
  std::printf("%ld %ld %s\n", before, after, form.Panel().ErrorDetail().c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

// Writes a state file of 2 million lines (the panel's sections, then sections of 500 short
// keys) and has a fresh process restore from it.
void PrintRestoreMemory() {
  const std::string file = g_dir + "/large.INI";
  std::string text = "[Form1]\nSAVED=1\n";
  for (int i = 0; i < 6; ++i)
    text.append("[Form1\\C").append(std::to_string(i)).append("]\nSAVED=1\n");
  int lines = 14;
  for (int section = 0; lines < 2000000; ++section) {
    text.append("[S").append(std::to_string(section)).append("]\n");
    ++lines;
    for (int k = 0; k < 500 && lines < 2000000; ++k, ++lines) {
      text += static_cast<char>('a' + k / 26 % 26);
      text += static_cast<char>('a' + k % 26);
      text += k >= 676 ? "x=" : "=";
      text += static_cast<char>('0' + k % 10);
      text += '\n';
    }
  }
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  setenv(kMemoryVar, file.c_str(), 1);
  FILE* child = popen(("'" + exe + "'").c_str(), "r");
  unsetenv(kMemoryVar);
  long before = 0, after = 0;
  char detail[256] = "";
  const bool read = child && std::fscanf(child, "%ld %ld %255[^\n]", &before, &after, detail) >= 2;
  if (child) pclose(child);
  std::printf("\nRestore from a large state file (%d lines, %.1f MB)\n", lines,
              static_cast<double>(text.size()) / 1e6);
  if (!read) {
    std::printf("the child did not report\n");
    return;
  }
  const double rise = static_cast<double>(after - before) * 1024;
  std::printf("%-42s %8.1f MB\n", "peak resident memory raised by", rise / 1e6);
  std::printf("%-42s %8.1f\n", "that / the file's size", rise / static_cast<double>(text.size()));
  if (detail[0]) std::printf("%-42s %s\n", "restore reported", detail);
}

void Sizes(benchmark::internal::Benchmark* b) {
  if (const char* extra = getenv("TENAX_BENCH_N")) b->Arg(atoi(extra));
  b->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_SaveOverChangedFile)->Apply(Sizes);
BENCHMARK(BM_Restore)->Apply(Sizes);
BENCHMARK(BM_PeerSave)->Apply(Sizes);
BENCHMARK(BM_PeerRestore)->Apply(Sizes);
BENCHMARK(BM_FloorWrite)->Apply(Sizes);
BENCHMARK(BM_FloorWriteFsync)->Apply(Sizes);
BENCHMARK(BM_GetterFloor)->Apply(Sizes);
BENCHMARK(BM_SetterFloor)->Apply(Sizes);
BENCHMARK(BM_CommitFloor)->Apply(Sizes);
BENCHMARK(BM_ReadFile)->Apply(Sizes);
BENCHMARK(BM_DemoSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoRestore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoStartup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoStartupProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_EmptyWindowProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_LabelWindowProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Keeps the median time of each benchmark, in milliseconds, for the closing table.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const double ms = r.GetAdjustedRealTime() *
                        benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                        benchmark::GetTimeUnitMultiplier(r.time_unit);
      Times[r.run_name.function_name][r.run_name.args].push_back(ms);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& fn, const std::string& arg = "") const {
    auto f = Times.find(fn);
    if (f == Times.end()) return 0;
    auto a = f->second.find(arg);
    if (a == f->second.end()) return 0;
    std::vector<double> v = a->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  // The times of every repetition, in the order they ran.
  const std::vector<double>& Runs(const std::string& fn, const std::string& arg) const {
    static const std::vector<double> none;
    auto f = Times.find(fn);
    if (f == Times.end()) return none;
    auto a = f->second.find(arg);
    return a == f->second.end() ? none : a->second;
  }
  std::map<std::string, std::map<std::string, std::vector<double>>> Times;
};

// A ratio per repetition (the k-th run of each part together), as "median (min-max)".
std::string RatioSpread(const Collector& c, const std::string& n,
                        const std::vector<std::string>& over,
                        const std::vector<std::string>& under) {
  std::vector<double> ratios;
  for (size_t k = 0;; ++k) {
    double top = 0, bottom = 0;
    bool complete = true;
    for (const auto* part : {&over, &under})
      for (const std::string& fn : *part) {
        const auto& runs = c.Runs(fn, n);
        if (k >= runs.size()) {
          complete = false;
          continue;
        }
        (part == &over ? top : bottom) += runs[k];
      }
    if (!complete) break;
    if (bottom > 0) ratios.push_back(top / bottom);
  }
  if (ratios.empty()) return "-";
  std::sort(ratios.begin(), ratios.end());
  char text[48];
  if (ratios.size() == 1)
    std::snprintf(text, sizeof text, "%.2f", ratios[0]);
  else
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", ratios[ratios.size() / 2], ratios.front(),
                  ratios.back());
  return text;
}

// Median and spread of one benchmark at n, in milliseconds.
std::string TimeSpread(const Collector& c, const std::string& fn, const std::string& n) {
  std::vector<double> v = c.Runs(fn, n);
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  char text[48];
  if (v.size() == 1)
    std::snprintf(text, sizeof text, "%.2f", v[0]);
  else
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", v[v.size() / 2], v.front(), v.back());
  return text;
}

// The floors and the targets' ratios, each as the median over the repetitions with its spread.
void PrintTargets(const Collector& c) {
  std::printf("\nFloors (ms, median (min-max) over the repetitions)\n");
  std::printf("%6s | %-22s %-22s %-22s %-22s\n", "N", "getter floor", "setter floor",
              "commit floor", "reading the file");
  for (const char* n : {"100", "1000", "10000"}) {
    if (c.Runs("BM_GetterFloor", n).empty()) continue;
    std::printf("%6s | %-22s %-22s %-22s %-22s\n", n, TimeSpread(c, "BM_GetterFloor", n).c_str(),
                TimeSpread(c, "BM_SetterFloor", n).c_str(),
                TimeSpread(c, "BM_CommitFloor", n).c_str(),
                TimeSpread(c, "BM_ReadFile", n).c_str());
  }
  std::printf("\nSave over a file another process changed (read and parsed again) / save\n");
  for (const char* n : {"100", "1000", "10000"})
    if (!c.Runs("BM_SaveOverChangedFile", n).empty())
      std::printf("%6s | %-22s %s\n", n, TimeSpread(c, "BM_SaveOverChangedFile", n).c_str(),
                  RatioSpread(c, n, {"BM_SaveOverChangedFile"}, {"BM_Save"}).c_str());
  std::printf("\nTargets, panel (ratio: median (min-max) of the repetitions' ratios)\n");
  std::printf("%6s | %-22s %-22s %-22s %-22s\n", "N", "save/(getter+commit)",
              "restore/(setter+read)", "save/peer save", "restore/peer restore");
  for (const char* n : {"100", "1000", "10000"}) {
    if (c.Runs("BM_Save", n).empty()) continue;
    std::printf("%6s | %-22s %-22s %-22s %-22s\n", n,
                RatioSpread(c, n, {"BM_Save"}, {"BM_GetterFloor", "BM_CommitFloor"}).c_str(),
                RatioSpread(c, n, {"BM_Restore"}, {"BM_SetterFloor", "BM_ReadFile"}).c_str(),
                RatioSpread(c, n, {"BM_Save"}, {"BM_PeerSave"}).c_str(),
                RatioSpread(c, n, {"BM_Restore"}, {"BM_PeerRestore"}).c_str());
  }
  std::printf(
      "targets: save <= 1.5 x (getter + commit floor) at 1,000 and 10,000; restore <= 1.3 x "
      "(setter floor + reading the file); save <= 0.5 x the peer; restore <= 0.6 x the peer\n");
}

void PrintTable(const Collector& c) {
  std::printf("\nMixed panel (median real time)\n");
  std::printf("%6s | %9s %8s %6s | %10s %8s %6s | %8s | %9s %11s %7s %7s\n", "N", "save ms",
              "us/ctl", "growth", "restore ms", "us/ctl", "growth", "file KB", "floor ms",
              "floor+fsync", "save/fl", "save/fl+");
  double prevSave = 0, prevRestore = 0;
  for (const char* n : {"100", "1000", "10000"}) {
    const double save = c.Median("BM_Save", n), restore = c.Median("BM_Restore", n);
    const double floor = c.Median("BM_FloorWrite", n),
                 floorSync = c.Median("BM_FloorWriteFsync", n);
    const double controls = std::stod(n);
    auto growth = [](double now, double prev) {
      char text[16] = "-";
      if (now > 0 && prev > 0) std::snprintf(text, sizeof text, "%.1fx", now / prev);
      return std::string(text);
    };
    auto ratio = [](double a, double b) {
      char text[16] = "-";
      if (a > 0 && b > 0) std::snprintf(text, sizeof text, "%.1f", a / b);
      return std::string(text);
    };
    auto f = g_fixtures.find(static_cast<int>(controls));
    if (f == g_fixtures.end()) continue;
    std::printf("%6s | %9.2f %8.1f %6s | %10.2f %8.1f %6s | %8.0f | %9.3f %11.3f %7s %7s\n", n,
                save, save * 1000 / controls, growth(save, prevSave).c_str(), restore,
                restore * 1000 / controls, growth(restore, prevRestore).c_str(),
                static_cast<double>(f->second.SavedBytes.size()) / 1024, floor, floorSync,
                ratio(save, floor).c_str(), ratio(save, floorSync).c_str());
    prevSave = save;
    prevRestore = restore;
  }
  std::printf(
      "growth: time at this N / time at the N before (linear is 10x); save/fl: save / one raw "
      "write of its bytes; save/fl+: save / raw write + fsync\n");
  std::printf("\nAgainst the hand-written QSettings peer (widgets in containers of 100)\n");
  std::printf("%6s | %9s %9s %7s | %10s %10s %7s\n", "N", "save ms", "peer ms", "ratio",
              "restore ms", "peer ms", "ratio");
  for (const char* n : {"100", "1000", "10000"}) {
    const double save = c.Median("BM_Save", n), restore = c.Median("BM_Restore", n);
    const double peerSave = c.Median("BM_PeerSave", n), peerRestore = c.Median("BM_PeerRestore", n);
    if (save <= 0 || peerSave <= 0) continue;
    std::printf("%6s | %9.2f %9.2f %7.2f | %10.2f %10.2f %7.2f\n", n, save, peerSave,
                save / peerSave, restore, peerRestore, peerRestore > 0 ? restore / peerRestore : 0);
  }
  std::printf("ratio: the panel's time / the peer's time (below 1: the panel is faster)\n");
  if (c.Times.find("BM_DemoSave") == c.Times.end()) return;  // not run (a filter)
  std::printf("\nDemo (median real time)\n");
  std::printf("%-42s %8.2f ms\n", "save (hide hook: master, panel, dialogs)",
              c.Median("BM_DemoSave"));
  std::printf("%-42s %8.2f ms\n", "restore (show hook: master, panel, dialogs)",
              c.Median("BM_DemoRestore"));
  std::printf("%-42s %8.2f ms\n", "start-up in process (forms to window shown)",
              c.Median("BM_DemoStartup"));
  const double demoProcess = c.Median("BM_DemoStartupProcess");
  const double emptyProcess = c.Median("BM_EmptyWindowProcess");
  std::printf("%-42s %8.2f ms\n", "start-up of a new process to window shown", demoProcess);
  std::printf("%-42s %8.2f ms\n", "an empty Qt window's new process, likewise", emptyProcess);
  const double labelProcess = c.Median("BM_LabelWindowProcess");
  std::printf("%-42s %8.2f ms\n", "a one-label Qt window's new process", labelProcess);
  if (demoProcess > 0 && emptyProcess > 0)
    std::printf("%-42s %8.2f\n", "demo start-up / empty window's", demoProcess / emptyProcess);
  if (demoProcess > 0 && labelProcess > 0)
    std::printf("%-42s %8.2f\n", "demo start-up / one-label window's", demoProcess / labelProcess);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!getenv("XDG_RUNTIME_DIR")) {
    // Qt wants a private runtime folder; machines without a session have none.
    const std::string dir = "/tmp/tenax-runtime-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  if (const char* dir = getenv(kStartupVar)) return StartupChild(argc, argv, dir);
  if (const char* mode = getenv(kEmptyWindowVar))
    return EmptyWindowChild(argc, argv, std::string_view(mode) == "label");
  if (const char* file = getenv(kMemoryVar)) return MemoryChild(argc, argv, file);
  TApplication application(argc, argv);
  GetFormatSettings();
  std::string tmpl = (std::filesystem::temp_directory_path() / "tenax-bench-panel-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  g_dir = tmpl;
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintTable(collector);
  PrintTargets(collector);
  if (!getenv("TENAX_BENCH_NO_MEMORY")) PrintRestoreMemory();
  benchmark::Shutdown();
  g_fixtures.clear();
  g_peers.clear();
  SetWindowsDirectory("");
  std::filesystem::remove_all(g_dir);
  return 0;
}
