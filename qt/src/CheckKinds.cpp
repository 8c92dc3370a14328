// Check states of check boxes, radio and checkable buttons, group boxes and actions.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>

#include "Kinds.h"

namespace Tenax::detail {

namespace {

// Inverse of toWord(); a word other than Checked or Grayed falls through to Unchecked.
Qt::CheckState fromWord(st::TCheckWord w) {
  return w == st::TCheckWord::Checked  ? Qt::Checked
         : w == st::TCheckWord::Grayed ? Qt::PartiallyChecked
                                       : Qt::Unchecked;
}

}  // namespace

st::TCheckWord toWord(Qt::CheckState s) {
  return s == Qt::Checked            ? st::TCheckWord::Checked
         : s == Qt::PartiallyChecked ? st::TCheckWord::Grayed
                                     : st::TCheckWord::Unchecked;
}
Qt::CheckState readCheck(const Reader& r, const std::string& key) {
  const std::string w = r.word(key);
  auto c = st::CheckWordFrom(w);
  // An unknown word must not get past bad(): the next line dereferences c, which is then empty.
  if (!c) bad(key, w, "no check state word");
  return fromWord(*c);
}

namespace {

bool readChecked(const Reader& r) {
  auto v = r.integer(st::CheckedKey);
  if (!v) throw st::EStateValue("CHECKED is missing");
  // Only 0 and 1 are accepted: a stored 2 is refused, not read as true.
  if (*v != 0 && *v != 1) bad(st::CheckedKey, std::to_string(*v), "neither 0 nor 1");
  return *v == 1;
}

}  // namespace

void saveCheckBox(const Writer& w, QObject* o) {
  w.word(st::StateKey, st::CheckWord(toWord(static_cast<QCheckBox*>(o)->checkState())));
}
// Checks the stored word now and leaves the change to the returned closure, so a refused value
// leaves the box untouched. Without STATE the result is an empty Apply.
Apply readCheckBox(const Reader& r, QObject* o) {
  auto* b = static_cast<QCheckBox*>(o);
  if (!r.has(st::StateKey)) return {};
  Qt::CheckState s = readCheck(r, st::StateKey);
  // Refused here because QCheckBox::setCheckState() with PartiallyChecked would itself make the
  // box tristate.
  if (s == Qt::PartiallyChecked && !b->isTristate())
    throw st::EStateValue("STATE=CbGrayed, but the check box has two states");
  return [b, s] {
    if (b->checkState() != s) b->setCheckState(s);
  };
}

template <class W>
void saveChecked(const Writer& w, QObject* o) {
  w.integer(st::CheckedKey, static_cast<W*>(o)->isChecked() ? 1 : 0);
}
// W must be a base or the exact type of o, since the static_cast is not checked at run time. The
// closure compares with the state at the time it runs, not when the value was read.
template <class W>
Apply readCheckedOf(const Reader& r, QObject* o) {
  auto* b = static_cast<W*>(o);
  if (!r.has(st::CheckedKey)) return {};
  const bool v = readChecked(r);
  return [b, v] {
    if (b->isChecked() != v) b->setChecked(v);
  };
}

// The template bodies are visible only in this source file, so other sources can link just the
// types instantiated here; a further type needs its own pair of lines.
template void saveChecked<QAction>(const Writer&, QObject*);
template void saveChecked<QAbstractButton>(const Writer&, QObject*);
template void saveChecked<QGroupBox>(const Writer&, QObject*);
template Apply readCheckedOf<QAction>(const Reader&, QObject*);
template Apply readCheckedOf<QAbstractButton>(const Reader&, QObject*);
template Apply readCheckedOf<QGroupBox>(const Reader&, QObject*);

}  // namespace Tenax::detail
