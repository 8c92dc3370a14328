// Windows: a main window's docks and tool bars, and a top-level window's geometry.
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>

#include "Kinds.h"
#include "Placements.h"

namespace Tenax::detail {

void saveMainWindow(const Writer& w, QObject* o) {
  w.word("MAINWINDOWSTATE",
         static_cast<QMainWindow*>(o)->saveState(w.stateVersion).toBase64().toStdString());
}

Apply readMainWindow(const Reader& r, QObject* o) {
  auto* m = static_cast<QMainWindow*>(o);
  const std::string v = r.word("MAINWINDOWSTATE");
  if (v.empty()) return {};
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) bad("MAINWINDOWSTATE", v.substr(0, 40), "no base64");
  return [m, state = *decoded, version = r.stateVersion] {
    if (!m->restoreState(state, version))
      throw st::EStateValue("MAINWINDOWSTATE is no state of this main window");
  };
}

// --- window geometry ---

QRect fitToScreens(const QRect& rect, const QList<QRect>& areas, int preferredArea) {
  if (areas.isEmpty()) return rect;
  int best = -1;
  long long bestArea = 0;
  for (int i = 0; i < areas.size(); ++i) {
    const QRect x = areas[i].intersected(rect);
    const long long a = x.isEmpty() ? 0 : static_cast<long long>(x.width()) * x.height();
    if (a > bestArea) {
      bestArea = a;
      best = i;
    }
  }
  if (best < 0) best = preferredArea >= 0 && preferredArea < areas.size() ? preferredArea : 0;
  const QRect a = areas[best];
  QRect r = rect;
  r.setWidth(std::clamp(r.width(), 1, a.width()));
  r.setHeight(std::clamp(r.height(), 1, a.height()));
  r.moveLeft(std::clamp(r.left(), a.left(), a.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), a.top(), a.bottom() - r.height() + 1));
  return r;
}

namespace {

// The window as it is now, in the arrangement of Display.
Placement measured(QWidget* window, const Display& d) {
  Placement p;
  p.arrangement = d.arrangement();
  p.geometry = window->normalGeometry();
  if (!p.geometry.isValid()) p.geometry = window->geometry();
  const Qt::WindowStates s = window->windowState();
  p.state = s & Qt::WindowFullScreen  ? Qt::WindowFullScreen
            : s & Qt::WindowMaximized ? Qt::WindowMaximized
                                      : Qt::WindowNoState;
  // The screen it overlaps most, of those the display tells; where positions mean nothing, the
  // one Qt says it is on.
  long long most = 0;
  for (const Display::Screen& screen : d.screens) {
    const QRect x = screen.geometry.intersected(p.geometry);
    const long long a = x.isEmpty() ? 0 : static_cast<long long>(x.width()) * x.height();
    if (d.canPlace && a > most) {
      most = a;
      p.screen = screen.name;
    }
  }
  if (!most)
    if (QScreen* screen = window->screen()) p.screen = screen->name();
  // The window manager's frame around it, so that the restore can put the frame on the screen
  // too (before the first show the frame is not known).
  if (window->isVisible()) {
    const QRect f = window->frameGeometry(), c = window->geometry();
    const QMargins m(c.left() - f.left(), c.top() - f.top(), f.right() - c.right(),
                     f.bottom() - c.bottom());
    if (m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0) p.frame = m;
  }
  return p;
}

[[noreturn]] void frameTooLarge(const QMargins& m) {
  bad("FRAME",
      std::to_string(m.left()) + ',' + std::to_string(m.top()) + ',' + std::to_string(m.right()) +
          ',' + std::to_string(m.bottom()),
      "larger than the screen");
}

void apply(QWidget* window, const Placement& p, const Display& d) {
  QList<QRect> areas;
  int preferred = -1;
  for (int i = 0; i < d.screens.size(); ++i) {
    areas.push_back(d.screens[i].available);
    if (preferred < 0 && d.screens[i].name == p.screen) preferred = i;
  }
  if (preferred < 0) preferred = d.primary;
  const QMargins frame = p.frame.value_or(QMargins());
  const QRect framed = p.geometry.marginsAdded(frame);
  if (!d.canPlace || !p.placed) {
    // The size alone: fitted to the screen it was on (or the primary one).
    QRect r(QPoint(), framed.size());
    if (preferred >= 0 && preferred < areas.size()) {
      const QRect area = areas[preferred];
      r.setSize(r.size().boundedTo(area.size()));
      r.moveCenter(area.center());
    }
    r = r.marginsRemoved(frame);
    if (!r.isValid()) frameTooLarge(frame);
    if (d.canPlace)
      window->setGeometry(r);
    else
      window->resize(r.size());
  } else {
    const QRect fitted = fitToScreens(framed, areas, preferred).marginsRemoved(frame);
    if (!fitted.isValid()) frameTooLarge(frame);
    window->setGeometry(fitted);
  }
  window->setWindowState((window->windowState() &
                          ~(Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) |
                         p.state);
}

QString classOf(const QWidget* window) {
  return QString::fromLatin1(window->metaObject()->className());
}

}  // namespace

void saveWindowGeometry(QWidget* window, TIniFile& ini, const std::string& section) {
  saveWindowGeometry(window, ini, section, readPlacements(ini, section, {}, nullptr));
}

void saveWindowGeometry(QWidget* window, TIniFile& ini, const std::string& section,
                        const Placements& before) {
  const Display d = Display::current();
  Placement now = measured(window, d);
  if (!d.canPlace) {
    // The position Qt tells here means nothing: the one saved where windows are placed stays.
    const Placement* old = before.in(now.arrangement);
    if (!old && before.latest && before.latest->arrangement.isEmpty()) old = &*before.latest;
    if (old && old->placed) {
      now.geometry.moveTopLeft(old->geometry.topLeft());
      now.screen = old->screen;
      now.frame = old->frame;
    } else {
      now.placed = false;
    }
  }
  Placements after;
  const auto keep = [&](const Placement& p) {
    // A placement of no known arrangement (a file of before) is superseded by this one.
    if (!p.arrangement.isEmpty() && p.arrangement != now.arrangement &&
        after.others.size() + 1 < kMaxArrangements)
      after.others.push_back(p);
  };
  if (before.latest) keep(*before.latest);
  for (const Placement& p : before.others) keep(p);
  after.latest = std::move(now);
  writePlacements(ini, section, after);
}

bool restoreWindowGeometry(QWidget* window, TIniFile& ini, const std::string& section,
                           QList<Diagnostic>& report) {
  const qsizetype reported = report.size();
  const Placements stored = readPlacements(ini, section, classOf(window), &report);
  const Display d = Display::current();
  // The placement of this arrangement; else the latest, fitted to the screens present.
  const Placement* p = stored.in(d.arrangement());
  if (!p && stored.latest) p = &*stored.latest;
  if (!p && !stored.others.empty()) p = &stored.others.front();
  if (p) {
    try {
      apply(window, *p, d);
    } catch (const st::EStateValue& e) {
      report.push_back({QString(), classOf(window), NotKept::Unparsable, fromStd(e.Message())});
    }
  }
  return report.size() == reported;
}

}  // namespace Tenax::detail
