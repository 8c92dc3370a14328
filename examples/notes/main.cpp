// Notes: a small Qt Widgets application whose whole state Tenax keeps across runs, per user.
#include <tenax/Keeper.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "NotesWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The keeper's files go where QSettings' would: $XDG_CONFIG_HOME/Tenax Examples/notes/.
  QApplication::setOrganizationName("Tenax Examples");
  QApplication::setApplicationName("notes");
  // --reset-layout: every keeper of this run starts from the layout the application builds.
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption resetLayout("reset-layout", "Start with the layout as built.");
  parser.addOption(resetLayout);
  parser.process(app);
  if (parser.isSet(resetLayout)) qputenv("TENAX_RESET", "layout");
  NotesWindow w;
  // Restores before the first show; saves on close, quit and SIGTERM; deleted with the window.
  auto* keeper = new Tenax::Keeper(&w);
  w.setKeeper(keeper);
  QTextStream(stderr) << "Notes keeps its state in " << keeper->stateFile() << Qt::endl;
  w.show();
  return app.exec();
}
