// Windows: a main window's docks and tool bars, and a top-level window's geometry.
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>

#include "Kinds.h"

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

void saveWindowGeometry(QWidget* window, TIniFile& ini, const std::string& section) {
  QRect g = window->normalGeometry();
  if (!g.isValid()) g = window->geometry();
  const Writer w{ini, section};
  w.ints("GEOMETRY", {g.x(), g.y(), g.width(), g.height()});
  const Qt::WindowStates s = window->windowState();
  w.word("WINDOWSTATE", s & Qt::WindowFullScreen  ? "FullScreen"
                        : s & Qt::WindowMaximized ? "Maximized"
                                                  : "Normal");
  if (QScreen* screen = window->screen()) w.text("SCREEN", screen->name());
  // The window manager's frame around it, so that the restore can put the frame on the screen
  // too (before the first show the frame is not known).
  if (window->isVisible()) {
    const QRect f = window->frameGeometry(), c = window->geometry();
    const QMargins m(c.left() - f.left(), c.top() - f.top(), f.right() - c.right(),
                     f.bottom() - c.bottom());
    if (m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0)
      w.ints("FRAME", {m.left(), m.top(), m.right(), m.bottom()});
  }
}

bool restoreWindowGeometry(QWidget* window, TIniFile& ini, const std::string& section,
                           QList<Diagnostic>& report) {
  const Reader r{ini, section};
  try {
    auto g = r.ints("GEOMETRY");
    if (!g) return true;
    if (g->size() != 4 || (*g)[2] <= 0 || (*g)[3] <= 0)
      bad("GEOMETRY", ini.ReadString(section, "GEOMETRY", ""), "no x,y,width,height");
    const std::string state = r.word("WINDOWSTATE");
    Qt::WindowState ws = Qt::WindowNoState;
    if (state == "Maximized")
      ws = Qt::WindowMaximized;
    else if (state == "FullScreen")
      ws = Qt::WindowFullScreen;
    else if (state != "Normal" && !state.empty())
      bad("WINDOWSTATE", state, "none of Normal, Maximized, FullScreen");
    const QString screenName = r.text("SCREEN").value_or(QString());
    QMargins frame;
    if (auto f = r.ints("FRAME")) {
      if (f->size() != 4 ||
          std::any_of(f->begin(), f->end(), [](int v) { return v < 0 || v > 1000; }))
        bad("FRAME", ini.ReadString(section, "FRAME", ""), "no four frame margins");
      frame = QMargins((*f)[0], (*f)[1], (*f)[2], (*f)[3]);
    }
    QList<QRect> areas;
    int preferred = -1;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
      areas.push_back(screens[i]->availableGeometry());
      if (screens[i]->name() == screenName) preferred = i;
      if (preferred < 0 && screens[i] == QGuiApplication::primaryScreen()) preferred = i;
    }
    const QRect fitted = fitToScreens(QRect((*g)[0], (*g)[1], (*g)[2], (*g)[3]).marginsAdded(frame),
                                      areas, preferred)
                             .marginsRemoved(frame);
    if (!fitted.isValid())
      bad("FRAME", ini.ReadString(section, "FRAME", ""), "larger than the screen");
    window->setGeometry(fitted);
    window->setWindowState((window->windowState() &
                            ~(Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) |
                           ws);
    return true;
  } catch (const st::EStateValue& e) {
    report.push_back({QString(), QString::fromLatin1(window->metaObject()->className()),
                      NotKept::Unparsable, fromStd(e.Message())});
    return false;
  }
}

}  // namespace Tenax::detail
