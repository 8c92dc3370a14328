// Writing and reading the kept widgets' sections of the state file.
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "Kinds.h"
#include "state/SideFiles.h"

namespace Tenax::detail {

namespace {

constexpr const char* kKindKey = "KIND";

}  // namespace

bool HasRichTexts(const Walk& W) {
  return std::any_of(W.kept.begin(), W.kept.end(),
                     [](const Kept& k) { return k.kind->save == nullptr; });
}

void RememberSideFiles(TIniFile& Ini, const Walk& W, SaveContext& Context) {
  for (const Kept& k : W.kept)
    if (k.kind->save == nullptr)
      Context.previousSideFiles[k.section] = st::ReadSaveFile(Ini, k.section, Context.stateFile);
}

bool SaveKept(TIniFile& Ini, const Walk& W, SaveContext& Context, QList<Diagnostic>& Report,
              const Looks& L) {
  bool ok = true;
  for (const Kept& k : W.kept) {
    try {
      Ini.WriteString(k.section, kKindKey, k.kind->word);
      const Writer w{Ini, k.section, W.itemKeyRole};
      if (k.kind->save)
        k.kind->save(w, k.object);
      else
        SaveRichText(w, k.object, Context, k);
      if (auto* widget = qobject_cast<QWidget*>(k.object); widget && L.any())
        SaveLooks(Ini, k.section, widget, L);
    } catch (const Exception& e) {
      ok = false;
      Report.push_back({QString::fromUtf8(k.path().data(), static_cast<qsizetype>(k.path().size())),
                        QString::fromLatin1(k.object->metaObject()->className()), NotKept::Failed,
                        QString::fromStdString(e.Detail())});
    }
  }
  return ok;
}

bool RestoreKept(TIniFile& Ini, const Walk& W, QList<Diagnostic>& Report, const Looks& L,
                 RestoreAttempt* Attempt) {
  bool ok = true;
  for (const Kept& k : W.kept) {
    const auto report = [&](NotKept why, const std::string& detail) {
      ok = false;
      Report.push_back({QString::fromUtf8(k.path().data(), static_cast<qsizetype>(k.path().size())),
                        QString::fromLatin1(k.object->metaObject()->className()), why,
                        QString::fromStdString(detail)});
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
        Report.push_back(
            {QString::fromUtf8(k.path().data(), static_cast<qsizetype>(k.path().size())),
             QString::fromLatin1(k.object->metaObject()->className()), NotKept::DuplicateKey,
             detail});
      };
      const Apply apply = k.kind->read(Reader{Ini, k.section, W.itemKeyRole, warn}, k.object);
      auto* widget = qobject_cast<QWidget*>(k.object);
      const Apply looks = widget && L.any() ? ReadLooks(Ini, k.section, widget, L) : Apply();
      if (k.kind->save == nullptr && Attempt &&
          !Ini.ReadString(k.section, st::SaveFileKey, "").empty())
        Attempt->sideFileRead = true;
      if (apply) apply();
      if (looks) looks();
    } catch (const st::EStateValue& e) {
      report(NotKept::Unparsable, e.Message());
    } catch (const EFOpenError& e) {
      // A side file gone: superseded by another process's save since the state file was read.
      if (Attempt && !Attempt->last) throw StateReplaced{};
      if (Attempt) Attempt->missed.insert(k.section);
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
