// Pages (tab widgets, stacks, tool boxes) and splitters.
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBox>

#include "Kinds.h"

namespace Tenax::detail {

template <class W>
void SavePage(const Writer& w, QObject* o) {
  w.integer("PAGEINDEX", static_cast<W*>(o)->currentIndex());
}

template <class W>
Apply ReadPage(const Reader& r, QObject* o) {
  auto* p = static_cast<W*>(o);
  const int i = r.integerIn("PAGEINDEX", -1, p->count() - 1);
  return [p, i] {
    if (p->currentIndex() != i) p->setCurrentIndex(i);
  };
}

void SaveSplitter(const Writer& w, QObject* o) {
  w.ints("SIZES", static_cast<QSplitter*>(o)->sizes());
}

Apply ReadSplitter(const Reader& r, QObject* o) {
  auto* s = static_cast<QSplitter*>(o);
  auto sizes = r.ints("SIZES");
  if (!sizes) return {};
  if (sizes->size() != s->count())
    throw st::EStateValue("SIZES holds " + std::to_string(sizes->size()) +
                          " sizes; the splitter has " + std::to_string(s->count()) + " parts");
  for (int v : *sizes)
    if (v < 0) throw st::EStateValue("SIZES holds a negative size");
  return [s, sizes = *sizes] {
    if (s->sizes() != sizes) s->setSizes(sizes);
  };
}

template void SavePage<QTabWidget>(const Writer&, QObject*);
template void SavePage<QStackedWidget>(const Writer&, QObject*);
template void SavePage<QToolBox>(const Writer&, QObject*);
template Apply ReadPage<QTabWidget>(const Reader&, QObject*);
template Apply ReadPage<QStackedWidget>(const Reader&, QObject*);
template Apply ReadPage<QToolBox>(const Reader&, QObject*);

}  // namespace Tenax::detail
