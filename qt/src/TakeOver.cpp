#include "TakeOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Logging.h"
#include "UserList.h"
#include "ini/IniFiles.h"

namespace Tenax::detail {

namespace {

// Moves a file, across file systems too; false, and the file where it was, when it cannot.
bool moveFile(const QString& from, const QString& to) {
  if (QFile::rename(from, to)) return true;
  if (!QFile::copy(from, to)) return false;
  QFile::remove(from);
  return true;
}

}  // namespace

void takeOver(const std::string& name, const std::string& newDir, const UserList& users) {
  const std::string oldDir = GetWindowsDirectory();
  if (QFileInfo(QString::fromStdString(oldDir)).canonicalFilePath() ==
      QFileInfo(QString::fromStdString(newDir)).canonicalFilePath())
    return;
  const QString oldMaster = QString::fromStdString(oldDir + name + "-users.ini");
  const QString oldState = QString::fromStdString(oldDir + name + ".ini");
  if (QFile::exists(QString::fromStdString(newDir + name + ".ini"))) return;
  if (!QFile::exists(oldState) && !QFile::exists(oldMaster)) return;
  if (!QDir().mkpath(QString::fromStdString(newDir))) return;

  // The old users, as the new master will list them.
  UserList old(oldDir, name, oldMaster.toStdString());
  old.Load();
  std::vector<std::string> files = old.AllStateFiles(name);
  for (const std::string& from : files) {
    const QString source = QString::fromStdString(from);
    if (!QFile::exists(source) || !source.startsWith(QString::fromStdString(oldDir))) continue;
    const QString fileName = QFileInfo(source).fileName();
    const QString target = QString::fromStdString(newDir) + fileName;
    if (QFile::exists(target)) continue;
    // The side files it names go with it, and it names them in their new place: values that
    // are a file of the old folder (the keeper's own texts are quoted, never taken for one).
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) continue;
    QByteArrayList lines = in.readAll().split('\n');
    in.close();
    const QByteArray oldPrefix = QByteArray::fromStdString(oldDir);
    const QByteArray newPrefix = QByteArray::fromStdString(newDir);
    QList<QByteArray> sideFiles;
    for (QByteArray& line : lines) {
      const qsizetype eq = line.indexOf('=');
      if (eq < 0 || !line.mid(eq + 1).startsWith(oldPrefix)) continue;
      const QByteArray file = line.mid(eq + 1 + oldPrefix.size()).trimmed();
      if (file.isEmpty() || file.contains('/')) continue;
      sideFiles << file;
      line = line.left(eq + 1) + newPrefix + file;
    }
    for (const QByteArray& f : sideFiles) {
      const QString s = QString::fromUtf8(oldPrefix + f), t = QString::fromUtf8(newPrefix + f);
      if (QFile::exists(s) && !QFile::exists(t)) moveFile(s, t);
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) continue;
    out.write(lines.join('\n'));
    if (out.commit()) QFile::remove(source);
  }
  // The users join the new master (the one the keepers of this folder share).
  QString error;
  UserList fresh(newDir, users.Section(), users.MasterFile());
  fresh.Load();
  const QStringList known = fresh.Names();
  for (const QString& user : old.Names())
    if (!known.contains(user)) fresh.Add(user, &error);
  if (!old.Current().isEmpty() && fresh.Current().isEmpty())
    fresh.SetCurrent(old.Current(), &error);
  QFile::remove(oldMaster);
  qCInfo(lcKeeper).noquote() << "took over the files of" << QString::fromStdString(name) << "from"
                             << QString::fromStdString(oldDir);
}

}  // namespace Tenax::detail
