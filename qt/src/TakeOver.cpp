#include "TakeOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Logging.h"
#include "Strings.h"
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
  if (QFileInfo(fromStd(oldDir)).canonicalFilePath() ==
      QFileInfo(fromStd(newDir)).canonicalFilePath())
    return;
  const QString oldMaster = fromStd(oldDir + name + "-users.ini");
  const QString oldState = fromStd(oldDir + name + ".ini");
  if (QFile::exists(fromStd(newDir + name + ".ini"))) return;
  if (!QFile::exists(oldState) && !QFile::exists(oldMaster)) return;
  if (!QDir().mkpath(fromStd(newDir))) return;

  // The old users, as the new master will list them.
  UserList old(oldDir, name, toStd(oldMaster));
  old.load();
  std::vector<std::string> files = old.allStateFiles(name);
  for (const std::string& from : files) {
    const QString source = fromStd(from);
    if (!QFile::exists(source) || !source.startsWith(fromStd(oldDir))) continue;
    const QString fileName = QFileInfo(source).fileName();
    const QString target = fromStd(newDir) + fileName;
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
  UserList fresh(newDir, users.section(), users.masterFile());
  fresh.load();
  const QStringList known = fresh.names();
  for (const QString& user : old.names())
    if (!known.contains(user)) fresh.add(user, &error);
  if (!old.current().isEmpty() && fresh.current().isEmpty())
    fresh.setCurrent(old.current(), &error);
  QFile::remove(oldMaster);
  qCInfo(lcKeeper).noquote() << "took over the files of" << fromStd(name) << "from"
                             << fromStd(oldDir);
}

}  // namespace Tenax::detail
