// Runs the guide's whole-application program as a user would, one session per run (the first
// argument): the first writes to someone in a tab built on demand and filters the contacts
// window; the second opens neither and quits; the third opens both again and prints what they
// show. Each session quits by closing the main window, as a user does.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int GuideWholeMain(int argc, char** argv);

namespace {

int session = 0;

template <class T>
T* Find(const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* w = top->objectName() == name ? qobject_cast<T*>(top) : top->findChild<T*>(name))
      return w;
  std::fprintf(stderr, "guide_whole: no %s\n", name);
  std::_Exit(2);
}

void Trigger(QMainWindow* w, const char* text) {
  for (QAction* a : w->menuBar()->actions())
    if (a->text() == QLatin1String(text)) return a->trigger();
  std::fprintf(stderr, "guide_whole: no menu entry %s\n", text);
  std::_Exit(2);
}

void Work() {
  // The first event the event loop delivers: the window has been shown and restored.
  QTimer::singleShot(0, [] {
    auto* w = Find<QMainWindow>("mail");
    if (session != 2) {
      Trigger(w, "&New message");
      Trigger(w, "&Contacts");
    }
    // What was just made is restored as it appears, before the next turn of the event loop.
    QTimer::singleShot(0, [w] {
      if (session == 1) {
        Find<QLineEdit>("to")->setText("ann@example.org");
        Find<QLineEdit>("filter")->setText("Ann");
      } else if (session == 3) {
        std::printf("to: %s\nfilter: %s\n", qPrintable(Find<QLineEdit>("to")->text()),
                    qPrintable(Find<QLineEdit>("filter")->text()));
      }
      w->close();
    });
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Work)

int main(int argc, char** argv) {
  session = argc > 1 ? std::atoi(argv[1]) : 0;
  if (session < 1 || session > 3) {
    std::fprintf(stderr, "usage: guide_whole_sessions 1|2|3\n");
    return 2;
  }
  return GuideWholeMain(1, argv);
}
