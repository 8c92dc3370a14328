// Notes: a small Qt Widgets application whose whole state Tenax keeps across runs, per user.
#include <tenax/Keeper.h>

#include <QApplication>
#include <QTextStream>

#include "NotesWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  NotesWindow w;
  Tenax::Keeper keeper(
      &w, "notes");  // restores before the first show; saves on close, quit and SIGTERM
  w.setKeeper(&keeper);
  QTextStream(stderr) << "Notes keeps its state in " << keeper.stateFile() << Qt::endl;
  w.show();
  return app.exec();
}
