#pragma once
// A folder of its own for each test's files, and keepers that use it.
#include <gtest/gtest.h>

#include <QString>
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
