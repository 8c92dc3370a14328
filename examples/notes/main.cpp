// Notes: a small Qt Widgets application whose whole state Tenax keeps across runs, per user.
#include <tenax/Keeper.h>

#include <QApplication>
#include <QTextStream>

#include "NotesWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The keeper's files go where QSettings' would: $XDG_CONFIG_HOME/Tenax Examples/notes/.
  QApplication::setOrganizationName("Tenax Examples");
  QApplication::setApplicationName("notes");
  NotesWindow w;
  // Restores before the first show; saves on close, quit and SIGTERM; deleted with the window.
  auto* keeper = new Tenax::Keeper(&w);
  w.setKeeper(keeper);
  QTextStream(stderr) << "Notes keeps its state in " << keeper->stateFile() << Qt::endl;
  w.show();
  return app.exec();
}
