// A Qt application built with pkg-config alone: a line edit kept by Tenax::Keeper. Run with a
// text as argument it sets and saves the text; it prints the text the field holds. It also
// checks that the library loaded is the one its headers belong to.
#include <tenax/Keeper.h>
#include <tenax/Version.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (std::strcmp(Tenax::version(), TENAX_VERSION_STRING) != 0) {
    std::fprintf(stderr, "headers %s, library %s\n", TENAX_VERSION_STRING, Tenax::version());
    return 2;
  }
  QApplication app(argc, argv);
  QLineEdit edit;
  edit.setObjectName("field");
  Tenax::Keeper keeper(&edit, "pcconsumer");
  if (argc > 1) {
    edit.setText(QString::fromLocal8Bit(argv[1]));
    keeper.save();
  }
  std::printf("%s\n", qPrintable(edit.text()));
  return 0;
}
