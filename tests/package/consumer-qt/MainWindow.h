#pragma once
// A plain main window from a .ui file; it closes itself once shown, so the run ends.
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "ui_MainWindow.h"

class MainWindow : public QMainWindow {
 public:
  MainWindow() {
    ui.setupUi(this);
    if (qEnvironmentVariableIsSet("CONSUMER_TEXT"))
      ui.edit->setText(qEnvironmentVariable("CONSUMER_TEXT"));
    QTimer::singleShot(0, this, [this] {
      std::printf("%s\n", qPrintable(ui.edit->text()));
      close();
    });
  }
  Ui::MainWindow ui;
};
