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
  const std::optional<int> stored = r.integer("PAGEINDEX");
  if (!stored) throw st::EStateValue("PAGEINDEX is missing");
  // Tested before the range so that an index past the end is reported as waiting for pages. With 3
  // pages, 5 is refused here, while -2 fails the range -1..2 below; -1, no current page, passes
  // even when there are no pages.
  if (*stored >= p->count())
    throw st::EStateValue("PAGEINDEX=" + std::to_string(*stored) + " is past the " +
                          std::to_string(p->count()) + " pages" + kPartsToCome);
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
  // Only a surplus of sizes may be cured by panes made later: 3 sizes for 2 parts get the ending,
  // 2 sizes for 3 parts do not.
  if (sizes->size() != s->count())
    throw st::EStateValue("SIZES holds " + std::to_string(sizes->size()) +
                          " sizes; the splitter has " + std::to_string(s->count()) + " parts" +
                          (sizes->size() > s->count() ? kPartsToCome : ""));
  for (int v : *sizes)
    if (v < 0) throw st::EStateValue("SIZES holds a negative size");
  return [s, sizes = *sizes] {
    if (s->sizes() != sizes) s->setSizes(sizes);
  };
}

// The header only declares these templates, so the kinds table links against the instances made
// here; another page class needs its own pair.
template void savePage<QTabWidget>(const Writer&, QObject*);
template void savePage<QStackedWidget>(const Writer&, QObject*);
template void savePage<QToolBox>(const Writer&, QObject*);
template Apply readPage<QTabWidget>(const Reader&, QObject*);
template Apply readPage<QStackedWidget>(const Reader&, QObject*);
template Apply readPage<QToolBox>(const Reader&, QObject*);

}  // namespace Tenax::detail
