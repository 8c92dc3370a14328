// A new version of the application over the state another version stored: renames of sections,
// the stored version, the migration's editor and the candidates left by a moved widget.
#include "Upgrade.h"

#include <QSet>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "Kinds.h"
#include "core/Classes.h"
#include "tenax/StateEditor.h"

namespace Tenax::detail {

namespace {

// Sets and hashes compare exactly while within() ignores case, so paths are folded here before
// they serve as keys.
QString folded(const QString& s) {
  return s.toCaseFolded();
}

// Path is At itself or under it.
bool within(const QString& path, const QString& at) {
  // The root's empty path contains every path. Otherwise a backslash must follow At: "Form\Edit"
  // is under "Form", while "Form2" is not, as its character at index 4 is "2".
  if (at.isEmpty()) return true;
  return path.compare(at, Qt::CaseInsensitive) == 0 ||
         (path.size() > at.size() && path[at.size()] == u'\\' &&
          path.startsWith(at, Qt::CaseInsensitive));
}

std::string sectionOf(const std::string& root, const QString& path) {
  return path.isEmpty() ? root : root + "\\" + toStd(path);
}

// The sections under Root (the root's own included), in file order, with their paths.
std::vector<std::pair<std::string, QString>> sectionsUnder(TIniFile& ini, const std::string& root) {
  // The result is a copy, not a view into Ini, so callers can erase and write sections while they
  // go through it.
  TStringList names;
  ini.ReadSections(names);
  std::vector<std::pair<std::string, QString>> out;
  const QString r = fromStd(root);
  for (int i = 0; i < names.Count(); ++i) {
    const std::string s = names.Get(i);
    const QString q = fromStd(s);
    // The root's own section gets the empty path. Below, the cut drops the root and its backslash:
    // under root "Main", "Main\Panel" becomes "Panel".
    if (q.compare(r, Qt::CaseInsensitive) == 0)
      out.emplace_back(s, QString());
    else if (within(q, r) && q.size() > r.size())
      out.emplace_back(s, q.mid(r.size() + 1));
  }
  return out;
}

std::vector<std::string> linesOf(TIniFile& ini, const std::string& section) {
  TStringList values;
  ini.ReadSectionValues(section, values);
  return values.ToVector();
}

void writeLines(TIniFile& ini, const std::string& section, const std::vector<std::string>& lines) {
  // Splits at the first equals sign, so "A=b=c" writes key A with the value "b=c". A line without
  // one is not written.
  for (const std::string& line : lines) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) ini.WriteString(section, line.substr(0, eq), line.substr(eq + 1));
  }
}

// The key of a line, and whether it is Key or one of its continuations (KEY#2, ...).
bool isPieceOf(const std::string& line, const QString& key, QString* rest = nullptr) {
  // For the key "Text", the line "Text#2=abc" leaves the tail "#2" and matches, as "Text=abc" does
  // with an empty tail; "Text2=abc" fails because its tail does not begin with "#".
  const QString k = fromStd(line.substr(0, line.find('=')));
  if (!k.startsWith(key, Qt::CaseInsensitive)) return false;
  const QString tail = k.mid(key.size());
  if (!tail.isEmpty()) {
    if (tail.size() < 2 || tail[0] != u'#') return false;
    for (qsizetype i = 1; i < tail.size(); ++i)
      if (!tail[i].isDigit()) return false;
  }
  if (rest) *rest = tail;
  return true;
}

// Moves or copies From (and what is under it) to To; false when From holds nothing or To does.
bool moveSections(TIniFile& ini, const std::string& root, const QString& from, const QString& to,
                  bool keep) {
  // Everything is collected and checked before the first write, so a refused move leaves Ini as it
  // was.
  std::vector<std::pair<std::string, QString>> moved;
  bool taken = false;
  for (auto& [section, path] : sectionsUnder(ini, root)) {
    if (within(path, from)) moved.emplace_back(section, to + path.mid(from.size()));
    // One section at To or beneath it refuses the whole move, so moved state is not merged into
    // stored state. An empty To contains every path and is refused too.
    if (within(path, to)) taken = true;
  }
  if (moved.empty() || taken) return false;
  for (const auto& [section, path] : moved) {
    const std::vector<std::string> lines = linesOf(ini, section);
    if (!keep) ini.EraseSection(section);
    writeLines(ini, sectionOf(root, path), lines);
  }
  return true;
}

}  // namespace

QString checkRenamed(const QMap<QString, QString>& renamed) {
  QHash<QString, QString> targets;  // folded new path -> old path
  QSet<QString> olds;
  // All old paths are gathered before the checks, since a chain may point at a later entry of the
  // map: with A to B and B to C, the first is refused because B is an old path too.
  for (auto it = renamed.begin(); it != renamed.end(); ++it) olds.insert(folded(it.key()));
  for (auto it = renamed.begin(); it != renamed.end(); ++it) {
    const QString& from = it.key();
    const QString& to = it.value();
    const QString quoted = QStringLiteral("\"%1\" -> \"%2\"").arg(from, to);
    if (from.isEmpty() || to.isEmpty())
      return QStringLiteral("renamed %1: a path is empty").arg(quoted);
    // Tested before within(), which also holds for equal paths and would give the wrong reason.
    if (folded(from) == folded(to))
      return QStringLiteral("renamed %1: a path onto itself moves nothing").arg(quoted);
    // With "A" to "A\B", the moved section still lies under "A", so the next run would send it on
    // to "A\B\B".
    if (within(to, from))
      return QStringLiteral("renamed %1: a path moved under itself would move again at every start")
          .arg(quoted);
    if (olds.contains(folded(to)))
      return QStringLiteral(
                 "renamed %1: \"%2\" is moved as well (a cycle or a chain); give each old path "
                 "its last new one")
          .arg(quoted, to);
    if (const auto other = targets.constFind(folded(to)); other != targets.constEnd())
      return QStringLiteral("renamed: \"%1\" and \"%2\" both move onto \"%3\"")
          .arg(*other, from, to);
    targets.insert(folded(to), from);
  }
  return {};
}

void applyRenamed(TIniFile& ini, const std::string& root, const QMap<QString, QString>& renamed) {
  if (renamed.isEmpty()) return;
  // The moves are all worked out from this one list before the first is made, so no section moves
  // twice in a call.
  const auto sections = sectionsUnder(ini, root);
  std::vector<std::pair<std::string, QString>> moves;
  for (const auto& [section, path] : sections) {
    // The longest old path wins, whatever the map's order. With "A" to "X" and "A\B" to "Y", the
    // section "A\B\C" matches both and goes to "Y\C", not to "X\B\C".
    const QString* best = nullptr;
    const QString* bestTo = nullptr;
    for (auto it = renamed.begin(); it != renamed.end(); ++it)
      if (within(path, it.key()) && (!best || it.key().size() > best->size())) {
        best = &it.key();
        bestTo = &it.value();
      }
    if (best) moves.emplace_back(section, *bestTo + path.mid(best->size()));
  }
  for (const auto& [section, path] : moves) {
    const std::string target = sectionOf(root, path);
    if (ini.SectionExists(target)) continue;  // stored at its new place already: that one wins
    const std::vector<std::string> lines = linesOf(ini, section);
    ini.EraseSection(section);
    writeLines(ini, target, lines);
  }
}

std::optional<int> storedVersion(TIniFile& ini, const std::string& root) {
  // Asked first, because the empty default of ReadString below could not tell a missing key from
  // an empty value.
  if (!ini.ValueExists(root, kStateVersionKey)) return 0;
  int v = 0;
  if (!parseInt(ini.ReadString(root, kStateVersionKey, ""), v)) return std::nullopt;
  return v;
}

void removeUnder(TIniFile& ini, const std::string& root, const QString& path) {
  for (const auto& [section, p] : sectionsUnder(ini, root))
    if (within(p, path)) ini.EraseSection(section);
}

// --- the migration's editor ---

struct StateEditorAccess {
  TIniFile& ini;
  const std::string& root;
  static StateEditor make(StateEditorAccess* a) { return StateEditor(a); }
  static StateEditorAccess& of(const StateEditor& e) {
    return *static_cast<StateEditorAccess*>(e.m_access);
  }
};

bool runMigration(TIniFile& ini, const std::string& root, int stored,
                  const std::function<bool(int, StateEditor&)>& migrate, QString& error) {
  // Access and editor live only for this call, so Migrate must not keep the editor. Its edits
  // reach Ini as they are made, and a false result does not take them back.
  StateEditorAccess access{ini, root};
  StateEditor editor = StateEditorAccess::make(&access);
  try {
    if (migrate(stored, editor)) return true;
    error = QStringLiteral("the migration from version %1 returned false").arg(stored);
  } catch (const std::exception& e) {
    error = QStringLiteral("the migration from version %1 threw: %2")
                .arg(stored)
                .arg(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    error = QStringLiteral("the migration from version %1 threw").arg(stored);
  }
  return false;
}

QList<Diagnostic> leafCandidates(TIniFile& ini, const std::string& root, const Walk& w) {
  // Without a backslash lastIndexOf gives -1 and the cut starts at 0, so "Edit" gives "edit", as
  // "Panel\Edit" does.
  const auto leaf = [](const QString& path) {
    return folded(path.mid(path.lastIndexOf(u'\\') + 1));
  };
  QSet<QString> taken;
  QHash<QString, QStringList> bare;  // leaf -> paths of kept widgets with nothing stored
  for (const Kept& k : w.kept) {
    const QString path = fromStd(k.path());
    taken.insert(folded(path));
    // A widget with a section of its own needs no candidate. Several widgets may share a leaf,
    // hence a list.
    if (!ini.SectionExists(k.section)) bare[leaf(path)].push_back(path);
  }
  for (const auto& [widget, section] : w.windows)
    taken.insert(folded(fromStd(section).mid(static_cast<qsizetype>(root.size()) + 1)));
  QList<Diagnostic> out;
  for (const auto& [section, path] : sectionsUnder(ini, root)) {
    if (path.isEmpty() || taken.contains(folded(path))) continue;
    const auto it = bare.constFind(leaf(path));
    if (it == bare.constEnd()) continue;
    // This only reports and leaves Ini alone: the leaf cannot tell which of the widgets moved, so
    // all their paths are named.
    out.push_back({path, QString(), NotKept::NoWidget,
                   QStringLiteral("no widget at this path; a widget of this name has no state: %1 "
                                  "(name it in KeeperOptions::renamed if it is the one that moved)")
                       .arg(it->join(QStringLiteral(", ")))});
  }
  return out;
}

}  // namespace Tenax::detail

namespace Tenax {

using detail::fromStd;
using detail::StateEditorAccess;
using detail::toStd;
namespace st = Tenax::state;

QStringList StateEditor::sections() const {
  auto& a = StateEditorAccess::of(*this);
  QStringList out;
  for (const auto& s : detail::sectionsUnder(a.ini, a.root)) out.push_back(s.second);
  return out;
}

bool StateEditor::hasSection(const QString& path) const {
  auto& a = StateEditorAccess::of(*this);
  return a.ini.SectionExists(detail::sectionOf(a.root, path));
}

QString StateEditor::value(const QString& path, const QString& key) const {
  // A missing key gives a null string. When the exact format rejects what is stored, the raw text
  // is returned instead, so a migration can still see it.
  auto& a = StateEditorAccess::of(*this);
  try {
    const auto v = st::ExactFormat().Read(a.ini, detail::sectionOf(a.root, path), toStd(key));
    return v ? fromStd(*v) : QString();
  } catch (const st::EStateValue&) {
    return fromStd(a.ini.ReadString(detail::sectionOf(a.root, path), toStd(key), ""));
  }
}

bool StateEditor::renameSection(const QString& from, const QString& to) {
  auto& a = StateEditorAccess::of(*this);
  return detail::moveSections(a.ini, a.root, from, to, false);
}

bool StateEditor::copySection(const QString& from, const QString& to) {
  auto& a = StateEditorAccess::of(*this);
  return detail::moveSections(a.ini, a.root, from, to, true);
}

void StateEditor::removeSection(const QString& path) {
  auto& a = StateEditorAccess::of(*this);
  detail::removeUnder(a.ini, a.root, path);
}

bool StateEditor::renameKey(const QString& path, const QString& from, const QString& to) {
  auto& a = StateEditorAccess::of(*this);
  const std::string section = detail::sectionOf(a.root, path);
  std::vector<std::string> lines = detail::linesOf(a.ini, section);
  bool found = false;
  for (const std::string& line : lines) {
    // A line already under the new name stops the rename before anything changes. Case is ignored,
    // so changing only the case of an existing key is refused as well.
    if (detail::isPieceOf(line, to)) return false;
    found = found || detail::isPieceOf(line, from);
  }
  if (!found) return false;
  for (std::string& line : lines) {
    QString tail;
    // From TEXT to NOTE, "TEXT#2=abc" has the tail "#2" and becomes "NOTE#2=abc"; the value stays
    // as it is.
    if (detail::isPieceOf(line, from, &tail)) line = toStd(to + tail) + line.substr(line.find('='));
  }
  // Erased first, or the old keys would remain beside the renamed ones, since writeLines removes
  // nothing.
  a.ini.EraseSection(section);
  detail::writeLines(a.ini, section, lines);
  return true;
}

void StateEditor::removeKey(const QString& path, const QString& key) {
  auto& a = StateEditorAccess::of(*this);
  const std::string section = detail::sectionOf(a.root, path);
  std::vector<std::string> lines = detail::linesOf(a.ini, section);
  // The continuations go with the key, or they would be left as pieces without a beginning. When
  // no line remains, nothing is written back.
  std::erase_if(lines, [&](const std::string& line) { return detail::isPieceOf(line, key); });
  a.ini.EraseSection(section);
  detail::writeLines(a.ini, section, lines);
}

}  // namespace Tenax
