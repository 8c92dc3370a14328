// A window's save and restore over a walk, a state file and a report: the kept widgets'
// sections, the geometries of the windows, and the rich texts' side files through the save
// protocol both faces share.
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <unordered_set>

#include "Kinds.h"
#include "sysutils/SysUtils.h"

namespace Tenax::detail {

namespace {

constexpr const char* kKindKey = "KIND";

QString pathOf(const Kept& k) {
  return fromStd(k.path());
}

QString classOf(const QObject* o) {
  return QString::fromLatin1(o->metaObject()->className());
}

}  // namespace

bool hasRichTexts(const Walk& w) {
  return std::any_of(w.kept.begin(), w.kept.end(), [](const Kept& k) { return k.kind->sideFile; });
}

bool wasShown(const QWidget* window) {
  // Its native window is made at its first show (or when something asks for it): before that,
  // its geometry is Qt's placeholder, no place of the user's.
  return window->isVisible() || window->windowHandle() != nullptr;
}

void saveGeometries(TIniFile& ini, QWidget* window, const std::string& root, const Walk& w) {
  saveGeometries(ini, window, root, w, placementsOf(ini, window, root, w));
}

std::map<std::string, Placements> placementsOf(TIniFile& ini, QWidget* window,
                                               const std::string& root, const Walk& w) {
  std::map<std::string, Placements> out;
  if (window->isWindow()) out[root] = readPlacements(ini, root, {}, nullptr);
  for (const auto& [widget, section] : w.windows)
    out[section] = readPlacements(ini, section, {}, nullptr);
  return out;
}

void saveGeometries(TIniFile& ini, QWidget* window, const std::string& root, const Walk& w,
                    const std::map<std::string, Placements>& before) {
  // Only a window the user saw: one never shown keeps what is stored for it.
  const auto save = [&](QWidget* widget, const std::string& section) {
    if (!wasShown(widget)) return;
    const auto b = before.find(section);
    saveWindowGeometry(widget, ini, section, b == before.end() ? Placements() : b->second);
  };
  if (window->isWindow()) save(window, root);
  for (const auto& [widget, section] : w.windows) save(widget, section);
}

namespace {

// The sections a save of the walk writes, matched as the file matches names (ASCII case ignored).
class Written {
 public:
  void add(std::string_view section) { m_names.insert(LowerCase(std::string(section))); }
  bool has(std::string_view section) const {
    return m_names.count(LowerCase(std::string(section))) != 0;
  }

 private:
  std::unordered_set<std::string> m_names;
};

}  // namespace

bool saveWindow(TIniFile& ini, QWidget* window, const std::string& root, const Walk& w,
                SaveJob& job, QList<Diagnostic>& report, const Looks& l, bool recordsFree) {
  const bool rich = hasRichTexts(w);
  // What each rich text named before this save: replaced by its new side file once committed.
  for (const Kept& k : w.kept)
    if (k.kind->sideFile)
      job.protocol.RememberPrevious(k.section, st::ReadSaveFile(ini, k.section, ini.FileName()));
  // A file known to hold no records, of a window without rich texts, has nothing to settle
  // (claim files whose record never reached the file come from rich texts).
  if (rich || !recordsFree) job.protocol.SettleAbandoned(ini, rich);
  job.mayBeFree = !rich && job.protocol.NothingSettled();
  Written written;
  written.add(root);
  for (const Kept& k : w.kept)
    if (!w.isHeld(k.section)) written.add(k.section);
  // A window not shown this session keeps the geometry stored for it: a section of its own is
  // carried over whole; one that holds values too (the root's, a main window's) gets back the
  // keys this save does not write.
  std::vector<std::pair<std::string, std::vector<std::string>>> unshown;
  const auto keepStored = [&](QWidget* widget, const std::string& section) {
    if (wasShown(widget)) {
      written.add(section);
    } else if (written.has(section)) {
      TStringList values;
      ini.ReadSectionValues(section, values);
      auto& lines = unshown.emplace_back(section, std::vector<std::string>()).second;
      for (int i = 0; i < values.Count(); ++i) lines.push_back(values.Get(i));
    }
  };
  if (window->isWindow()) keepStored(window, root);
  for (const auto& [widget, section] : w.windows) keepStored(widget, section);
  // The placements of other arrangements go on past the emptying.
  const auto placements = placementsOf(ini, window, root, w);
  st::TCarryOver carry;
  carry.Writes = [&written](std::string_view section) { return written.has(section); };
  carry.Today = st::TCarryOver::TodayNow();
  job.carried = job.protocol.Clear(ini, carry).Sections;
  ini.WriteString(root, st::SavedKey, "1");
  if (w.stateVersion != 0) ini.WriteInteger(root, "STATEVERSION", w.stateVersion);
  saveGeometries(ini, window, root, w, placements);
  const bool ok = saveKept(ini, w, job, report, l);
  for (const auto& [section, lines] : unshown)
    for (const std::string& line : lines) {
      const std::size_t eq = line.find('=');
      const std::string key = line.substr(0, eq);
      if (key == "STATEVERSION") continue;  // the version is this save's
      if (!ini.ValueExists(section, key)) ini.WriteString(section, key, line.substr(eq + 1));
    }
  return ok;
}

bool saveKept(TIniFile& ini, const Walk& w, SaveJob& job, QList<Diagnostic>& report,
              const Looks& l) {
  bool ok = true;
  for (const Kept& k : w.kept) {
    if (w.isHeld(k.section)) continue;
    try {
      ini.WriteString(k.section, kKindKey, k.kind->word);
      k.kind->save(
          Writer{ini, k.section, w.itemKeyRole, &job, k.path(), w.stateVersion, w.columnKeyRole},
          k.object);
      if (auto* widget = qobject_cast<QWidget*>(k.object); widget && l.any())
        saveLooks(ini, k.section, widget, l);
    } catch (const Exception& e) {
      ok = false;
      report.push_back({pathOf(k), classOf(k.object), NotKept::Failed, fromStd(e.Detail())});
      // No half section: the next restore leaves the widget as it is.
      try {
        ini.EraseSection(k.section);
      } catch (const Exception&) {
      }
    }
  }
  return ok;
}

void commitSave(TIniFile& ini, SaveJob& job, const st::TDeadline& wait) {
  try {
    writeRichTexts(ini, job, wait);
    job.protocol.Commit(ini, wait);
    job.committed = true;
    // The file it replaced was damaged: kept aside, and the user must learn where.
    job.damagedCopy = ini.DamagedCopy();
  } catch (const Exception& e) {
    job.ok = false;
    job.report.push_back({QString(), job.className, NotKept::Failed, fromStd(e.Detail())});
  } catch (const std::exception& e) {
    job.ok = false;
    job.report.push_back(
        {QString(), job.className, NotKept::Failed, QString::fromLocal8Bit(e.what())});
  }
  // Claims end with the save, committed or not; a save cut short leaves its claimed files
  // recorded, and the next save removes them.
  job.protocol.End();
}

bool restoreWindow(TIniFile& ini, QWidget* window, const std::string& root, const Walk& w,
                   QList<Diagnostic>& report, const Looks& l, st::TRestoreAttempt* attempt,
                   std::set<std::string>* missed, bool defaults) {
  bool ok = true;
  if (window && window->isWindow()) ok = restoreWindowGeometry(window, ini, root, report);
  for (const auto& [widget, section] : w.windows)
    ok = restoreWindowGeometry(widget, ini, section, report) && ok;
  for (const Kept& k : w.kept) {
    const auto skip = [&](NotKept why, const std::string& detail) {
      ok = false;
      report.push_back({pathOf(k), classOf(k.object), why, fromStd(detail)});
    };
    if (!ini.ValueExists(k.section, kKindKey)) continue;  // nothing kept of it yet
    const std::string stored = ini.ReadString(k.section, kKindKey, "");
    if (stored != k.kind->word) {
      skip(NotKept::KindChanged, "stored as " + stored + ", now " + k.kind->word);
      continue;
    }
    try {
      // Every value is read and checked before the first is applied.
      // A warning leaves the value applied: the restore still succeeds.
      const auto warn = [&](const QString& detail) {
        report.push_back({pathOf(k), classOf(k.object), NotKept::DuplicateKey, detail});
      };
      const auto skipKey = [&](const std::string& detail) {
        skip(NotKept::Unparsable, detail + kRestApplied);
      };
      const Apply apply = k.kind->read(Reader{ini, k.section, w.itemKeyRole, warn, attempt,
                                              defaults, skipKey, w.stateVersion, w.columnKeyRole},
                                       k.object);
      auto* widget = qobject_cast<QWidget*>(k.object);
      const Apply looks = widget && l.any() ? readLooks(ini, k.section, widget, l) : Apply();
      if (apply) apply();
      if (looks) looks();
    } catch (const st::EStateValue& e) {
      skip(NotKept::Unparsable, e.Message());
    } catch (const EFOpenError& e) {
      // A side file gone on the last attempt: the widget keeps the side file the state file
      // names until it is edited (the next save does not commit the text shown instead).
      if (missed) missed->insert(k.section);
      if (auto* text = qobject_cast<QTextEdit*>(k.object)) text->document()->setModified(false);
      skip(NotKept::Failed, e.Detail());
    } catch (const Exception& e) {
      skip(NotKept::Failed, e.Detail());
    }
  }
  return ok;
}

void watchKept(const Walk& w, QObject* context, const std::function<void()>& changed) {
  for (const Kept& k : w.kept) k.kind->watch(k.object, context, changed);
}

}  // namespace Tenax::detail
