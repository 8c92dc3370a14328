#pragma once
// What the per-kind rules share: reading and writing one section, what a kind is, and each
// family's writers, readers and watchers that the kinds table names. A family of kinds lives in
// a file of its own (ValueKinds.cpp, CheckKinds.cpp, ...); a new kind is a function or two there
// and one row in KindTable.cpp.
#include <QList>
#include <QObject>
#include <QString>
#include <charconv>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Strings.h"
#include "WidgetState.h"
#include "ini/IniFiles.h"
#include "state/StateRules.h"

class QHeaderView;

namespace Tenax::detail {

using Apply = std::function<void()>;

// --- reading and writing one section ---

struct Writer {
  TIniFile& ini;
  const std::string& s;
  int itemKeyRole = Qt::DisplayRole;  // the application's key role of items in item views
  SaveJob* job = nullptr;             // the save: what is written with its commit (side files)
  std::string_view path = {};         // the widget's path of names
  int stateVersion = 0;               // KeeperOptions::stateVersion
  // KeeperOptions::columnKeyRole
  int columnKeyRole = Qt::DisplayRole;
  void text(const std::string& key, const QString& v) const {
    // One buffer for every text of a save: the write copies what it keeps.
    static std::string utf8;
    utf8.clear();
    appendStd(utf8, v);
    st::ExactFormat().Write(ini, s, key, utf8);
  }
  void integer(const std::string& key, int v) const { ini.WriteInteger(s, key, v); }
  void word(const std::string& key, const std::string& v) const { ini.WriteString(s, key, v); }
  void ints(const std::string& key, const QList<int>& v) const {
    std::string out;
    for (int i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      out += std::to_string(v[i]);
    }
    ini.WriteString(s, key, out);
  }
};

inline bool parseInt(std::string_view t, int& v) {
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') return false;
  auto [p, ec] = std::from_chars(b, e, v);
  return ec == std::errc() && p == e && b != e;
}

// The end of the report of a value that needs parts its widget does not have yet (pages, panes
// made later): it is applied again when they come, and not logged as lost.
inline constexpr const char* kPartsToCome = " (until its parts come)";
// The end of the report of one value skipped while the rest of its section was applied.
inline constexpr const char* kRestApplied = "; the rest of its values applied";

[[noreturn]] inline void bad(const std::string& key, const std::string& value, const char* what) {
  throw st::EStateValue(key + "=" + value + " is " + what);
}

struct Reader {
  TIniFile& ini;
  const std::string& s;
  int itemKeyRole = Qt::DisplayRole;  // the application's key role of items in item views
  // Reports what was applied with a reservation (duplicate keys), during the apply only.
  std::function<void(const QString& detail)> warn = nullptr;
  st::TRestoreAttempt* attempt = nullptr;  // of the restore under way, if any
  // The values are the window as the application built it: what it had none of (a current item,
  // a selection) is put back to none.
  bool defaults = false;
  // Reports a key that does not read while the rest of the section is applied (a kind whose keys
  // stand alone); without it, such a key skips the whole section.
  std::function<void(const std::string& detail)> skip = nullptr;
  int stateVersion = 0;  // KeeperOptions::stateVersion
  // KeeperOptions::columnKeyRole
  int columnKeyRole = Qt::DisplayRole;
  // Runs read; a value that does not read is skipped and reported when the kind may go on
  // without it, else the section is.
  template <class F>
  auto orSkip(F read) const -> std::optional<decltype(read())> {
    try {
      return read();
    } catch (const st::EStateValue& e) {
      if (!skip) throw;
      skip(e.Message());
      return std::nullopt;
    }
  }
  bool has(const std::string& key) const { return ini.ValueExists(s, key); }
  std::optional<QString> text(const std::string& key) const {
    try {
      auto v = st::ExactFormat().Read(ini, s, key);
      if (!v) return std::nullopt;
      return fromStd(*v);
    } catch (const st::EStateValue& e) {
      throw st::EStateValue(key + ": " + e.Message());
    }
  }
  std::string word(const std::string& key) const { return ini.ReadString(s, key, ""); }
  std::optional<int> integer(const std::string& key) const {
    if (!has(key)) return std::nullopt;
    const std::string v = ini.ReadString(s, key, "");
    int out;
    if (!parseInt(v, out)) bad(key, v, "no whole number");
    return out;
  }
  int integerIn(const std::string& key, int lo, int hi) const {
    auto v = integer(key);
    if (!v) throw st::EStateValue(key + " is missing");
    if (*v < lo || *v > hi)
      bad(key, std::to_string(*v),
          ("out of range " + std::to_string(lo) + ".." + std::to_string(hi)).c_str());
    return *v;
  }
  std::optional<QList<int>> ints(const std::string& key) const {
    if (!has(key)) return std::nullopt;
    const std::string v = ini.ReadString(s, key, "");
    QList<int> out;
    if (v.empty()) return out;
    size_t b = 0;
    for (;;) {
      const size_t e = v.find(',', b);
      int n;
      if (!parseInt(std::string_view(v).substr(b, e == std::string::npos ? e : e - b), n))
        bad(key, v, "no list of whole numbers");
      out.push_back(n);
      if (e == std::string::npos) break;
      b = e + 1;
    }
    return out;
  }
};

inline Apply both(Apply a, Apply b) {
  if (!a) return b;
  if (!b) return a;
  return [a, b] {
    a();
    b();
  };
}

// --- watching for changes ---

using Watch = void (*)(QObject*, QObject*, const std::function<void()>&);

template <class W, class Signal>
void watchSignal(QObject* o, QObject* ctx, Signal s, const std::function<void()>& f) {
  QObject::connect(static_cast<W*>(o), s, ctx, [f] { f(); });
}

// --- the table ---

using Save = void (*)(const Writer&, QObject*);
using Read = Apply (*)(const Reader&, QObject*);

struct Kind {
  const char* word;  // the section's KIND
  // The classes of the kind: those derived from base and not from notBase; then, when given,
  // what the object itself must be (checkable, ...).
  const QMetaObject* base;
  const QMetaObject* notBase;
  bool (*instance)(QObject*);
  bool leaf;  // its children are its own parts: not walked
  Save save;
  Read read;
  Watch watch;
  // Its value lives in a side file of the state file (a rich text), written with the commit.
  bool sideFile = false;
};

// The kinds, most specific first, and the kind of a named widget kept for its looks alone.
std::span<const Kind> allKinds();
extern const Kind kLooksOnly;

// --- values: the USER property of value widgets, combo boxes ---

void saveUser(const Writer& w, QObject* o, const char* key);
Apply readUser(const Reader& r, QObject* o, const char* key);
void watchUser(QObject* o, QObject* ctx, const std::function<void()>& f);
void saveCombo(const Writer& w, QObject* o);
Apply readCombo(const Reader& r, QObject* o);

// --- check states of buttons, boxes and actions ---

st::TCheckWord toWord(Qt::CheckState s);
Qt::CheckState readCheck(const Reader& r, const std::string& key);
void saveCheckBox(const Writer& w, QObject* o);
Apply readCheckBox(const Reader& r, QObject* o);
// For QAction, QAbstractButton and QGroupBox.
template <class W>
void saveChecked(const Writer& w, QObject* o);
template <class W>
Apply readCheckedOf(const Reader& r, QObject* o);

// --- rich and plain texts ---

// A rich text's bytes, for its side file (written with the save's commit).
void saveRichText(const Writer& w, QObject* o);
Apply readRichText(const Reader& r, QObject* o);
void savePlainText(const Writer& w, QObject* o);
Apply readPlainText(const Reader& r, QObject* o);

// --- list, tree and table widgets ---

void saveList(const Writer& w, QObject* o);
Apply readList(const Reader& r, QObject* o);
void saveTree(const Writer& w, QObject* o);
Apply readTree(const Reader& r, QObject* o);
void saveTable(const Writer& w, QObject* o);
Apply readTable(const Reader& r, QObject* o);

// --- item views: headers, and what every view is watched for ---

QHeaderView* headerOf(QObject* o);
void saveHeader(const Writer& w, QObject* o);
Apply readHeader(const Reader& r, QObject* o);
void watchHeader(QObject* o, QObject* ctx, const std::function<void()>& f);
void watchView(QObject* o, QObject* ctx, const std::function<void()>& f);
// Any view with a model: the header, and the current item, the selection, the expanded items and
// the scroll position, by the keys of the items.
bool isKeptView(QObject* o);
void saveItemView(const Writer& w, QObject* o);
Apply readItemView(const Reader& r, QObject* o);
void watchItemView(QObject* o, QObject* ctx, const std::function<void()>& f);
// The scroll position of an item widget, whose items are kept by their rows: VSCROLL, HSCROLL.
void saveScroll(const Writer& w, QObject* o);
Apply readScroll(const Reader& r, QObject* o);

// --- pages and splitters ---

// For QTabWidget, QStackedWidget and QToolBox.
template <class W>
void savePage(const Writer& w, QObject* o);
template <class W>
Apply readPage(const Reader& r, QObject* o);
void saveSplitter(const Writer& w, QObject* o);
Apply readSplitter(const Reader& r, QObject* o);

// --- windows ---

void saveMainWindow(const Writer& w, QObject* o);
Apply readMainWindow(const Reader& r, QObject* o);

// --- looks ---

void saveLooks(TIniFile& ini, const std::string& section, QWidget* w, const Looks& l);
// Read whole before anything is applied, as the values are.
Apply readLooks(TIniFile& ini, const std::string& section, QWidget* w, const Looks& l);

}  // namespace Tenax::detail
