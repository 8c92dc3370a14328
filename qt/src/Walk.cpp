// The walk that finds the kept widgets under a root, and the sections they are kept under.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "Kinds.h"

namespace Tenax::detail {

namespace {

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// What the walk needs to know of a class, found once per class: a form holds thousands of
// widgets of a dozen classes, and every class test climbs the chain of base classes.
struct ClassFacts {
  bool widget = false, action = false, scrollArea = false, toolButton = false;
  bool ownParts = false;           // its children are Qt's own parts, whatever their names
  std::vector<const Kind*> kinds;  // the kinds its class is of, most specific first
};

const ClassFacts& factsOf(const QMetaObject* m) {
  static std::unordered_map<const QMetaObject*, ClassFacts> known;
  auto it = known.find(m);
  if (it != known.end()) return it->second;
  ClassFacts f;
  const auto is = [m](const QMetaObject& base) { return m->inherits(&base); };
  f.widget = is(QWidget::staticMetaObject);
  f.action = is(QAction::staticMetaObject);
  f.scrollArea = is(QAbstractScrollArea::staticMetaObject);
  f.toolButton = is(QToolButton::staticMetaObject);
  f.ownParts = is(QTabBar::staticMetaObject) || is(QMenuBar::staticMetaObject) ||
               is(QMenu::staticMetaObject) || is(QDialogButtonBox::staticMetaObject) ||
               is(QCalendarWidget::staticMetaObject) || is(QAbstractItemView::staticMetaObject) ||
               is(QAbstractSpinBox::staticMetaObject) || is(QComboBox::staticMetaObject);
  for (const Kind& k : allKinds())
    if (is(*k.base) && !(k.notBase && is(*k.notBase))) f.kinds.push_back(&k);
  return known.emplace(m, std::move(f)).first->second;
}

// Most specific first: the first kind that matches is the object's kind.
const Kind* kindOf(QObject* o, const ClassFacts& f) {
  for (const Kind* k : f.kinds)
    if (!k->instance || k->instance(o)) return k;
  return nullptr;
}

// A read-only text shows the application's data, not the user's: not kept unless keep() names it.
bool readOnlyText(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
  if (auto* e = qobject_cast<const QTextEdit*>(w)) return e->isReadOnly();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return e->isReadOnly();
  return false;
}

// A name the file can hold as one step of a path.
const char* unusableName(const QString& n) {
  if (n.contains(u'\\')) return "the name holds \"\\\"";
  if (n.contains(u']')) return "the name holds \"]\"";
  for (QChar c : n)
    if (c.unicode() < 0x20) return "the name holds a control character";
  if (n.front().isSpace() || n.back().isSpace()) return "the name begins or ends with a blank";
  return nullptr;
}

// The sections kept so far, matched as the file matches them (ASCII case ignored): open
// addressing over indexes into the kept widgets, without a lower-cased copy of each name.
class SectionSet {
 public:
  explicit SectionSet(const std::vector<Kept>& kept) : m_kept(kept) {}
  // The hash of a name is built as the name is, from its parent's: State(Parent, Rest) is the
  // state after the parent's name and then Rest.
  static constexpr std::uint64_t kEmpty = 1469598103934665603ull;
  static std::uint64_t state(std::uint64_t parent, std::string_view rest) {
    for (char c : rest)
      parent = (parent ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211ull;
    return parent;
  }
  // False when a kept section has that name (State its state); otherwise it is taken by the next
  // kept widget.
  bool insert(std::string_view section, std::uint64_t state) {
    if ((m_used + 1) * 2 > m_slots.size()) grow();
    const std::uint64_t h = state ^ (state >> 29);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = h & mask;
    for (; m_slots[i].index; i = (i + 1) & mask)
      if (m_slots[i].hash == h && equal(m_kept[m_slots[i].index - 1].section, section))
        return false;
    m_slots[i] = {h, static_cast<std::uint32_t>(m_kept.size() + 1)};
    ++m_used;
    return true;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t index = 0;  // into the kept widgets, + 1; 0: empty
  };
  static bool equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
  }
  void grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& s : old)
      if (s.index) {
        std::size_t i = s.hash & mask;
        while (m_slots[i].index) i = (i + 1) & mask;
        m_slots[i] = s;
      }
  }
  const std::vector<Kept>& m_kept;
  std::vector<Slot> m_slots;
  std::size_t m_used = 0;
};

struct Walker {
  const std::string& root;
  const QStringList& excluded;
  Walk& out;
  bool looks;
  const WalkExtras& extras;
  SectionSet sections{out.kept};
  // How many unnamed widgets of a class were reported under a prefix, to tell them apart.
  std::map<std::pair<std::string, const QMetaObject*>, int> unnamed{};

  // The key keep() gave the widget, or null.
  const QString* keyOf(const QObject* o) const {
    if (!extras.keys) return nullptr;
    for (const auto& [object, key] : *extras.keys)
      if (object == o) return &key;
    return nullptr;
  }

  // A window of its own under the root: its geometry is kept apart from the root's. Docks keep
  // theirs in the main window's state, popups and tool windows have none worth keeping.
  static bool ownWindow(const QWidget* w) {
    if (!w->isWindow() || qobject_cast<const QDockWidget*>(w)) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
  }

  QString unnamedPath(const std::string& prefix, QObject* o) {
    const int n = ++unnamed[{prefix, o->metaObject()}];
    return where(prefix, o) + u'#' + QString::number(n);
  }

  // Prefixes below are sections: the root section, or that of the nearest named ancestor.
  QString pathText(const std::string& prefix) const {
    return prefix.size() > root.size() ? fromStd(std::string_view(prefix).substr(root.size() + 1))
                                       : QString();
  }

  QString where(const std::string& prefix, QObject* o) const {
    const QString cls = QString::fromLatin1(o->metaObject()->className());
    const QString path = pathText(prefix);
    return path.isEmpty() ? cls : path + u'\\' + cls;
  }

  QString path(const std::string& prefix, const QString& name) const {
    const QString path = pathText(prefix);
    return path.isEmpty() ? name : path + u'\\' + name;
  }

  void report(const QString& path, QObject* o, NotKept why, const QString& detail = {}) {
    out.notKept.push_back({path, QString::fromLatin1(o->metaObject()->className()), why, detail});
  }

  static std::string below(const std::string& prefix, const QString& name) {
    std::string s;
    s.reserve(prefix.size() + 1 + static_cast<std::size_t>(name.size()));
    s += prefix;
    s += '\\';
    appendStd(s, name);
    return s;
  }

  void children(QObject* o, const ClassFacts& f, const std::string& prefix, std::uint64_t state) {
    // A scroll area's own parts (bars, corners) are not walked: only what it shows.
    if (f.scrollArea) {
      QWidget* viewport = static_cast<QAbstractScrollArea*>(o)->viewport();
      visit(viewport, factsOf(viewport->metaObject()), prefix, state);
      return;
    }
    for (QObject* c : o->children()) visit(c, factsOf(c->metaObject()), prefix, state);
  }

  // What the walk does at an object, decided once for the walk of the tree (Visit) and for the
  // walk down to a widget added later (WalkBelow).
  enum class Rule {
    Skip,        // neither it nor what it holds is walked (a tool button's action, a window
                 // another keeper keeps, an action: kept, if at all, for itself alone)
    ByName,      // excluded by the list of names, with what it holds
    ByProperty,  // excluded by the dynamic property, with what it holds
    ReadOnly,    // a read-only text: the application's data
    Through,     // not a widget, or one of Qt's parts: what it holds is walked under its parent
    Keyed,       // kept under the key keep() gave it
    Unnamed,     // no usable name: what it holds is walked under its parent
    Named,       // its own section
  };
  struct Step {
    Rule rule;
    const Kind* kind = nullptr;
    bool window = false;           // a window of its own (its geometry is kept apart)
    bool walkChildren = false;     // what it holds is walked (its children are not its own parts)
    const QString* key = nullptr;  // Keyed: the key
    QString name = {};             // the widget's object name
  };

  [[gnu::always_inline]] Step decide(QObject* o, const ClassFacts& f) const {
    if (!f.widget) return {f.action ? Rule::Skip : Rule::Through, nullptr, false, !f.action};
    auto* w = static_cast<QWidget*>(o);
    // A tool button that shows an action is the action's: the action is kept.
    if (f.toolButton && static_cast<QToolButton*>(w)->defaultAction()) return {Rule::Skip};
    const bool window = ownWindow(w);
    if (window && extras.keptElsewhere && extras.keptElsewhere(w)) return {Rule::Skip};
    const auto walkChildren = [&f](const Kind* kind) {
      return !(kind && kind->leaf) && !f.ownParts;
    };
    if (const QString* key = keyOf(w)) {
      const Kind* kind = kindOf(w, f);
      return {Rule::Keyed, kind, window, walkChildren(kind), key};
    }
    QString name = w->objectName();
    if (name.startsWith(QLatin1String("qt_"))) return {Rule::Through, nullptr, false, !f.ownParts};
    if (!name.isEmpty() && !excluded.isEmpty() && excluded.contains(name))
      return {Rule::ByName, nullptr, false, false, nullptr, std::move(name)};
    // Dynamic properties are rare, and looking one up by name first searches every declared
    // property of the class: only a widget that has this one is asked for its value.
    if (const QList<QByteArray> dynamic = w->dynamicPropertyNames();
        !dynamic.isEmpty() && dynamic.contains(QByteArrayView(Keeper::ExcludeProperty)) &&
        w->property(Keeper::ExcludeProperty).toBool())
      return {Rule::ByProperty, nullptr, false, false, nullptr, std::move(name)};
    const Kind* kind = kindOf(w, f);
    if (kind && readOnlyText(w)) return {Rule::ReadOnly, nullptr, false, false, nullptr, std::move(name)};
    const Rule rule = name.isEmpty() || unusableName(name) ? Rule::Unnamed : Rule::Named;
    return {rule, kind, window, walkChildren(kind), nullptr, std::move(name)};
  }

  // Prefix: the section of the nearest named ancestor, or the root's; State: its hash state.
  void visit(QObject* o, const ClassFacts& f, const std::string& prefix, std::uint64_t state) {
    const Step step = decide(o, f);
    auto* w = static_cast<QWidget*>(o);
    switch (step.rule) {
      case Rule::Skip:
        if (f.action) visitAction(static_cast<QAction*>(o), f, prefix, state);
        return;
      case Rule::Through:
        if (step.walkChildren) children(o, f, prefix, state);
        return;
      case Rule::ByName:
        report(path(prefix, step.name), w, NotKept::Excluded, QStringLiteral("by name"));
        return;
      case Rule::ByProperty:
        report(step.name.isEmpty() ? where(prefix, w) : path(prefix, step.name), w,
               NotKept::Excluded,
               QStringLiteral("by the property ") + QLatin1String(Keeper::ExcludeProperty));
        return;
      case Rule::ReadOnly:
        if (!step.name.isEmpty() && !unusableName(step.name))
          report(path(prefix, step.name), w, NotKept::Excluded,
                 QStringLiteral("read-only: it shows the application's data (keep() keeps it)"));
        return;
      case Rule::Keyed:
        visitKeyed(w, f, step);
        return;
      case Rule::Unnamed: {
        // Unnamed dialogs come and go (message boxes, file dialogs): only windows are told of.
        const QString& name = step.name;
        if (step.kind || (step.window && w->windowType() == Qt::Window)) {
          QStringList why;
          if (!name.isEmpty())
            why << QString::fromLatin1(unusableName(name)) + QStringLiteral(": ") + name;
          if (step.window)
            why << QStringLiteral("a window: its geometry is kept under a name or a key");
          report(unnamedPath(prefix, w), w, NotKept::NoName, why.join(QStringLiteral("; ")));
        }
        if (step.walkChildren) children(w, f, prefix, state);
        return;
      }
      case Rule::Named:
        break;
    }
    std::string section = below(prefix, step.name);
    // The hash state of its own section, for what it holds (most kept widgets hold nothing).
    const auto own = [&] {
      return SectionSet::state(state, std::string_view(section).substr(prefix.size()));
    };
    if (step.window) out.windows.emplace_back(w, section);
    if (step.kind || looks) {
      const Kind* kind = step.kind ? step.kind : &kLooksOnly;
      if (step.walkChildren) {
        keep(w, std::string(section), state, prefix.size(), kind);
        children(w, f, section, own());
      } else {
        keep(w, std::move(section), state, prefix.size(), kind);
      }
      return;
    }
    if (!step.window)
      report(pathText(section), w, NotKept::UnknownKind,
             w->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
                 ? QStringLiteral("a container: the widgets in it are walked")
                 : QString());
    if (step.walkChildren) children(w, f, section, own());
  }

  // A checkable action with a usable name is kept; nothing under an action is walked.
  void visitAction(QAction* a, const ClassFacts& f, const std::string& prefix,
                   std::uint64_t state) {
    const QString name = a->objectName();
    if (a->isCheckable() && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
        !unusableName(name) && !excluded.contains(name))
      keep(a, below(prefix, name), state, prefix.size(), kindOf(a, f));
  }

  // A widget keep() named: kept under Root\key whatever its name and place, and what it holds
  // under that.
  void visitKeyed(QWidget* w, const ClassFacts& f, const Step& step) {
    std::string section = below(root, *step.key);
    const std::uint64_t state = SectionSet::state(SectionSet::kEmpty, root);
    const std::uint64_t own =
        SectionSet::state(state, std::string_view(section).substr(root.size()));
    if (step.window) out.windows.emplace_back(w, section);
    if (step.kind || looks)
      keep(w, section, state, root.size(), step.kind ? step.kind : &kLooksOnly);
    else if (!step.window)
      report(*step.key, w, NotKept::UnknownKind,
             QStringLiteral("kept under this key, but the keeper keeps nothing of its kind"));
    if (step.walkChildren) children(w, f, section, own);
  }

  // Keeps the object under Section, whose first Known characters have the hash state State.
  void keep(QObject* o, std::string section, std::uint64_t state, std::size_t known,
            const Kind* kind) {
    if (!sections.insert(section,
                         SectionSet::state(state, std::string_view(section).substr(known)))) {
      report(pathText(section), o, NotKept::DuplicateName,
             QStringLiteral("another widget is kept under this path"));
      return;
    }
    out.kept.push_back({o, kind, std::move(section), root.size() + 1});
  }
};

}  // namespace

Walk walkTree(QWidget* root, const std::string& rootSection, const QStringList& excludedNames,
              bool looks, const WalkExtras& extras) {
  Walk w;
  w.itemKeyRole = extras.itemKeyRole;
  w.stateVersion = extras.stateVersion;
  w.columnKeyRole = extras.columnKeyRole;
  Walker walker{rootSection, excludedNames, w, looks, extras};
  const ClassFacts& f = factsOf(root->metaObject());
  const Kind* k = kindOf(root, f);
  if (k) {
    walker.sections.insert(rootSection, SectionSet::state(SectionSet::kEmpty, rootSection));
    w.kept.push_back({root, k, rootSection, rootSection.size()});
  }
  if (!(k && k->leaf))
    walker.children(root, f, rootSection, SectionSet::state(SectionSet::kEmpty, rootSection));
  return w;
}

Walk walkBelow(QWidget* root, const std::string& rootSection, QObject* top,
               const QStringList& excludedNames, bool looks, const WalkExtras& extras) {
  Walk w;
  w.itemKeyRole = extras.itemKeyRole;
  w.stateVersion = extras.stateVersion;
  w.columnKeyRole = extras.columnKeyRole;
  std::vector<QObject*> chain;
  QObject* o = top;
  for (; o && o != root; o = o->parent()) chain.push_back(o);
  if (!o || chain.empty()) return w;
  std::reverse(chain.begin(), chain.end());
  Walker walker{rootSection, excludedNames, w, looks, extras};
  // The walk from the root down to Top, by the rules Visit takes: where it would stop, nothing
  // below is kept; otherwise Top is visited under the section of its nearest named (or keyed)
  // ancestor.
  std::string prefix = rootSection;
  std::uint64_t state = SectionSet::state(SectionSet::kEmpty, rootSection);
  // Whether the walk goes on from a (its facts f, its step's walkChildren) to its child next.
  const auto goesOn = [](QObject* a, const ClassFacts& f, bool walkChildren, QObject* next) {
    if (!walkChildren) return false;
    return !f.scrollArea || next == static_cast<QAbstractScrollArea*>(a)->viewport();
  };
  {
    const ClassFacts& f = factsOf(root->metaObject());
    const Kind* kind = kindOf(root, f);
    if (!goesOn(root, f, !(kind && kind->leaf), chain.front())) return w;
  }
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    QObject* a = chain[i];
    const ClassFacts& f = factsOf(a->metaObject());
    const Walker::Step step = walker.decide(a, f);
    switch (step.rule) {
      case Walker::Rule::Skip:
      case Walker::Rule::ByName:
      case Walker::Rule::ByProperty:
      case Walker::Rule::ReadOnly:
        return w;
      case Walker::Rule::Keyed:
        prefix = Walker::below(rootSection, *step.key);
        state = SectionSet::state(SectionSet::kEmpty, prefix);
        break;
      case Walker::Rule::Named: {
        const std::string below = Walker::below(prefix, step.name);
        state = SectionSet::state(state, std::string_view(below).substr(prefix.size()));
        prefix = below;
        break;
      }
      case Walker::Rule::Through:
      case Walker::Rule::Unnamed:
        break;
    }
    if (!goesOn(a, f, step.walkChildren, chain[i + 1])) return w;
  }
  walker.visit(top, factsOf(top->metaObject()), prefix, state);
  return w;
}

}  // namespace Tenax::detail
