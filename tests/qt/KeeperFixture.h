#pragma once
// A folder of its own for each test's files, and keepers that use it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <ostream>

#include "TestSupport.h"
#include "ini/IniFiles.h"
#include "tenax/Keeper.h"

// Readable failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

class KeeperTest : public ::testing::Test {
 protected:
  Tenax::KeeperOptions Options() const {
    Tenax::KeeperOptions o;
    o.directory = QString::fromStdString(Dir.Path().string());
    o.handleSignals = false;
    return o;
  }
  std::string File(const std::string& name) const { return Dir.File(name); }
  TempDir Dir;
};

// "reason: path" lines of the diagnostics, for readable failures.
inline QStringList Lines(const QList<Tenax::Diagnostic>& ds) {
  QStringList out;
  for (const auto& d : ds) out << Tenax::toString(d.reason) + ": " + d.path;
  return out;
}

// The rich texts' side files in Folder.
inline int RtfFiles(const std::filesystem::path& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += e.path().extension() == ".rtf";
  return n;
}

// Runs the event loop until Done, looking again every millisecond (a file appearing is no
// event); false when it is not so within two minutes, a bound against a hang, never a pause.
inline bool RunUntil(const std::function<bool()>& Done) {
  QTimer look;
  look.start(1);
  const QDeadlineTimer bound(120000);
  while (!Done()) {
    if (bound.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
