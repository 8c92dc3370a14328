// Pages (tab widgets, stacks, tool boxes) and splitters.
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBox>

#include "Kinds.h"

namespace Tenax::detail {

template <class W>
void savePage(const Writer& w, QObject* o) {
  w.integer("PAGEINDEX", static_cast<W*>(o)->currentIndex());
}

template <class W>
Apply readPage(const Reader& r, QObject* o) {
  auto* p = static_cast<W*>(o);
  const int i = r.integerIn("PAGEINDEX", -1, p->count() - 1);
  return [p, i] {
    if (p->currentIndex() != i) p->setCurrentIndex(i);
  };
}

void saveSplitter(const Writer& w, QObject* o) {
  w.ints("SIZES", static_cast<QSplitter*>(o)->sizes());
}

Apply readSplitter(const Reader& r, QObject* o) {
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

template void savePage<QTabWidget>(const Writer&, QObject*);
template void savePage<QStackedWidget>(const Writer&, QObject*);
template void savePage<QToolBox>(const Writer&, QObject*);
template Apply readPage<QTabWidget>(const Reader&, QObject*);
template Apply readPage<QStackedWidget>(const Reader&, QObject*);
template Apply readPage<QToolBox>(const Reader&, QObject*);

}  // namespace Tenax::detail
