// A window's save and restore over a walk, a state file and a report: the kept widgets'
// sections, the geometries of the windows, and the rich texts' side files through the save
// protocol both faces share.
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "Kinds.h"

namespace Tenax::detail {

namespace {

constexpr const char* kKindKey = "KIND";

QString pathOf(const Kept& k) {
  return QString::fromUtf8(k.path().data(), static_cast<qsizetype>(k.path().size()));
}

QString classOf(const QObject* o) {
  return QString::fromLatin1(o->metaObject()->className());
}

}  // namespace

bool HasRichTexts(const Walk& W) {
  return std::any_of(W.kept.begin(), W.kept.end(), [](const Kept& k) { return k.kind->sideFile; });
}

void SaveGeometries(TIniFile& Ini, QWidget* Window, const std::string& Root, const Walk& W) {
  if (Window->isWindow()) SaveWindowGeometry(Window, Ini, Root);
  for (const auto& [widget, section] : W.windows) SaveWindowGeometry(widget, Ini, section);
}

bool SaveWindow(TIniFile& Ini, QWidget* Window, const std::string& Root, const Walk& W,
                SaveJob& Job, QList<Diagnostic>& Report, const Looks& L, bool RecordsFree) {
  const bool rich = HasRichTexts(W);
  // What each rich text named before this save: replaced by its new side file once committed.
  for (const Kept& k : W.kept)
    if (k.kind->sideFile)
      Job.protocol.RememberPrevious(k.section, st::ReadSaveFile(Ini, k.section, Ini.FileName()));
  // A file known to hold no records, of a window without rich texts, has nothing to settle
  // (claim files whose record never reached the file come from rich texts).
  if (rich || !RecordsFree) Job.protocol.SettleAbandoned(Ini, rich);
  Job.mayBeFree = !rich && Job.protocol.NothingSettled();
  Job.protocol.Clear(Ini);
  Ini.WriteString(Root, st::SavedKey, "1");
  SaveGeometries(Ini, Window, Root, W);
  return SaveKept(Ini, W, Job, Report, L);
}

bool SaveKept(TIniFile& Ini, const Walk& W, SaveJob& Job, QList<Diagnostic>& Report,
              const Looks& L) {
  bool ok = true;
  for (const Kept& k : W.kept) {
    try {
      Ini.WriteString(k.section, kKindKey, k.kind->word);
      k.kind->save(Writer{Ini, k.section, W.itemKeyRole, &Job, k.path()}, k.object);
      if (auto* widget = qobject_cast<QWidget*>(k.object); widget && L.any())
        SaveLooks(Ini, k.section, widget, L);
    } catch (const Exception& e) {
      ok = false;
      Report.push_back(
          {pathOf(k), classOf(k.object), NotKept::Failed, QString::fromStdString(e.Detail())});
    }
  }
  return ok;
}

void CommitSave(TIniFile& Ini, SaveJob& Job, const st::TDeadline& Wait) {
  try {
    WriteRichTexts(Ini, Job, Wait);
    Job.protocol.Commit(Ini, Wait);
    Job.committed = true;
  } catch (const Exception& e) {
    Job.ok = false;
    Job.report.push_back(
        {QString(), Job.className, NotKept::Failed, QString::fromStdString(e.Detail())});
  } catch (const std::exception& e) {
    Job.ok = false;
    Job.report.push_back(
        {QString(), Job.className, NotKept::Failed, QString::fromLocal8Bit(e.what())});
  }
  // Claims end with the save, committed or not; a save cut short leaves its claimed files
  // recorded, and the next save removes them.
  Job.protocol.End();
}

bool RestoreWindow(TIniFile& Ini, QWidget* Window, const std::string& Root, const Walk& W,
                   QList<Diagnostic>& Report, const Looks& L, st::TRestoreAttempt* Attempt,
                   std::set<std::string>* Missed) {
  bool ok = true;
  if (Window && Window->isWindow()) ok = RestoreWindowGeometry(Window, Ini, Root, Report);
  for (const auto& [widget, section] : W.windows)
    ok = RestoreWindowGeometry(widget, Ini, section, Report) && ok;
  for (const Kept& k : W.kept) {
    const auto report = [&](NotKept why, const std::string& detail) {
      ok = false;
      Report.push_back({pathOf(k), classOf(k.object), why, QString::fromStdString(detail)});
    };
    if (!Ini.ValueExists(k.section, kKindKey)) continue;  // nothing kept of it yet
    const std::string stored = Ini.ReadString(k.section, kKindKey, "");
    if (stored != k.kind->word) {
      report(NotKept::KindChanged, "stored as " + stored + ", now " + k.kind->word);
      continue;
    }
    try {
      // Every value is read and checked before the first is applied.
      // A warning leaves the value applied: the restore still succeeds.
      const auto warn = [&](const QString& detail) {
        Report.push_back({pathOf(k), classOf(k.object), NotKept::DuplicateKey, detail});
      };
      const Apply apply =
          k.kind->read(Reader{Ini, k.section, W.itemKeyRole, warn, Attempt}, k.object);
      auto* widget = qobject_cast<QWidget*>(k.object);
      const Apply looks = widget && L.any() ? ReadLooks(Ini, k.section, widget, L) : Apply();
      if (apply) apply();
      if (looks) looks();
    } catch (const st::EStateValue& e) {
      report(NotKept::Unparsable, e.Message());
    } catch (const EFOpenError& e) {
      // A side file gone on the last attempt: the widget keeps the side file the state file
      // names until it is edited (the next save does not commit the text shown instead).
      if (Missed) Missed->insert(k.section);
      if (auto* text = qobject_cast<QTextEdit*>(k.object)) text->document()->setModified(false);
      report(NotKept::Failed, e.Detail());
    } catch (const Exception& e) {
      report(NotKept::Failed, e.Detail());
    }
  }
  return ok;
}

void WatchKept(const Walk& W, QObject* Context, const std::function<void()>& Changed) {
  for (const Kept& k : W.kept) k.kind->watch(k.object, Context, Changed);
}

}  // namespace Tenax::detail
