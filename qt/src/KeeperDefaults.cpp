// The window as the application built it: what a user without a state starts from. Taken once
// the window is built, before a stored state is applied, and complete: a default puts back what
// another user changed, also what the built window had none of (a current item, a size of its
// own), so that no user ever sees another's state.
#include <QLayout>
#include <QSplitter>
#include <algorithm>

#include "Keeper_p.h"
#include "Strings.h"

namespace Tenax {

namespace {

// The size the first show gives a window the application did not size: Qt's own adjustSize(),
// undone at once so that the window is as it was.
QSize sizeAtFirstShow(QWidget* window) {
  const QRect was = window->geometry();
  const bool resized = window->testAttribute(Qt::WA_Resized);
  const bool moved = window->testAttribute(Qt::WA_Moved);
  window->adjustSize();
  const QSize size = window->size();
  window->setGeometry(was);
  window->setAttribute(Qt::WA_Resized, resized);
  window->setAttribute(Qt::WA_Moved, moved);
  return size;
}

// What the first show does to the widgets' geometries, from the window down: each layout lays
// out its widget, each splitter its parts.
void layOut(QWidget* w) {
  if (QLayout* l = w->layout()) l->setGeometry(w->rect());
  if (auto* s = qobject_cast<QSplitter*>(w)) s->refresh();
  for (QObject* c : w->children())
    if (auto* child = qobject_cast<QWidget*>(c); child && !child->isWindow()) layOut(child);
}

// A window not shown yet, laid out as its first show will lay it out, so that its splitters have
// the sizes the application built (a splitter never laid out has none: restored, its zeros would
// collapse its panes). The window's own size stays Qt's to set at the show.
void layOutAsShown(QWidget* window) {
  // With the style's metrics, as it will be.
  window->ensurePolished();
  const bool resized = window->testAttribute(Qt::WA_Resized);
  const QRect was = window->geometry();
  if (!resized) window->adjustSize();
  layOut(window);
  if (!resized) {
    window->setGeometry(was);
    window->setAttribute(Qt::WA_Resized, false);
  }
}

bool neverLaidOut(const QSplitter* s) {
  const QList<int> sizes = s->sizes();
  return std::all_of(sizes.begin(), sizes.end(), [](int v) { return v == 0; });
}

}  // namespace

void KeeperPrivate::rememberDefaults(const detail::Walk& w, bool withRoot, bool again) {
  std::vector<QWidget*> windows;
  if (withRoot && window && window->isWindow()) windows.push_back(window);
  for (const auto& x : w.windows) windows.push_back(x.first);
  std::vector<QSplitter*> unsized;
  for (const detail::Kept& k : w.kept)
    if (auto* s = qobject_cast<QSplitter*>(k.object); s && neverLaidOut(s)) unsized.push_back(s);
  for (QWidget* win : windows) {
    const bool shownOnce = detail::wasShown(win);
    if (!shownOnce && std::any_of(unsized.begin(), unsized.end(),
                                  [win](const QSplitter* s) { return s->window() == win; }))
      layOutAsShown(win);
    auto found = std::find_if(windowDefaults.begin(), windowDefaults.end(),
                              [win](const WindowDefault& d) { return d.window == win; });
    // Taken again once its set-up is over: a keeper made before setupUi first sees it empty.
    if (found != windowDefaults.end() && !again) continue;
    WindowDefault d;
    d.window = win;
    d.state = win->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    QRect g = win->normalGeometry();
    if (!g.isValid()) g = win->geometry();
    d.resized = shownOnce || win->testAttribute(Qt::WA_Resized);
    d.moved = shownOnce || win->testAttribute(Qt::WA_Moved);
    if (found != windowDefaults.end() && found->appliedGeometry.isValid()) {
      // The keeper placed it since it was first seen: only what the application did after that
      // is the application's.
      const QRect applied = found->appliedGeometry;
      d.resized = found->resized || g.size() != applied.size();
      d.moved = found->moved || g.topLeft() != applied.topLeft();
      if (!d.resized) g.setSize(found->geometry.size());
      if (!d.moved) g.moveTopLeft(found->geometry.topLeft());
    }
    if (!d.resized) g.setSize(sizeAtFirstShow(win));
    d.geometry = g;
    if (found != windowDefaults.end())
      *found = d;
    else
      windowDefaults.push_back(d);
  }
  try {
    if (!defaults) {
      defaultsDir = std::make_unique<QTemporaryDir>();
      if (!defaultsDir->isValid()) {
        defaultsDir.reset();
        return;
      }
      defaults =
          std::make_unique<TIniFile>(detail::toStd(defaultsDir->path()) + '/' + name + ".ini");
      defaults->Open();
    }
    detail::SaveJob job(defaults->FileName(), name);
    QList<Diagnostic> ignored;
    detail::saveKept(*defaults, w, job, ignored, looksKept());
    detail::writeRichTexts(*defaults, job, st::TDeadline());
  } catch (const Exception&) {
    // Without them a user without a state finds the window as it is.
    defaults.reset();
  }
}

void KeeperPrivate::noteApplied() {
  for (WindowDefault& d : windowDefaults)
    if (d.window) d.appliedGeometry = d.window->geometry();
}

bool KeeperPrivate::restoreDefaults(const detail::Walk& w, bool withWindows) {
  bool ok = true;
  if (defaults) {
    QList<Diagnostic> report;
    ok = detail::restoreWindow(*defaults, nullptr, name, w, report, looksKept(), nullptr, nullptr,
                               true);
    lastSkipped += report;
  }
  if (withWindows) applyWindowDefaults(w);
  return ok;
}

void KeeperPrivate::applyWindowDefaults(const detail::Walk& w) {
  for (const WindowDefault& d : windowDefaults) {
    QWidget* win = d.window;
    if (!win || (win != window && std::none_of(w.windows.begin(), w.windows.end(),
                                               [win](const auto& x) { return x.first == win; })))
      continue;
    const bool shownOnce = detail::wasShown(win);
    win->setWindowState(
        (win->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) |
        d.state);
    if (shownOnce || d.resized) win->resize(d.geometry.size());
    if (d.moved) win->move(d.geometry.topLeft());
    if (!shownOnce) {
      // Placed and sized by its first show, as Qt and the window manager would.
      win->setAttribute(Qt::WA_Resized, d.resized);
      win->setAttribute(Qt::WA_Moved, d.moved);
    }
  }
}

}  // namespace Tenax
