/*
 * Turns the folder and name given for a keeper into a folder ending in "/" and a verdict on the
 * name, and records refusals. The folder is needed first, since the name is also judged by the
 * length of the path the two make. Problems travel as text, and an empty text means accepted. Both
 * KeeperPrivate methods turn such a text into a Failed diagnostic that is stored and logged;
 * refuseAll also gives up the window, checkUserFiles keeps it.
 */
#include "KeeperNames.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

#include "Keeper_p.h"
#include "Strings.h"
#include "state/Users.h"

namespace Tenax::detail {

QString keeperDirectory(const QString& given, QString* why) {
  const QString app = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  QString dir;
  if (given.isEmpty()) {
    dir = app;
  } else if (QDir::isAbsolutePath(given)) {
    dir = given;
  } else {
    // Relative as the default folder is: inside the application's own folder, never above it.
    const QString clean = QDir::cleanPath(given);
    // Tested after cleanPath has folded the inner steps: "a/../../b" becomes "../b" and is
    // refused, "a/../b" becomes "b" and passes. The slash in "../" lets a folder named "..b"
    // through.
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"))) {
      if (why)
        *why = QStringLiteral("the directory \"%1\" leaves the application's folder \"%2\"")
                   .arg(given, app);
      return {};
    }
    dir = clean == QLatin1String(".") ? app : app + u'/' + clean;
  }
  // Tested first, so that a root "/" is not doubled.
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir;
}

QString keeperNameProblem(const QString& name, const std::string& dir) {
  if (name.isEmpty()) return QStringLiteral("an empty name (the application has no name either)");
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    return QStringLiteral("the name \"%1\" names no file").arg(name);
  if (name.trimmed() != name || name.contains(u']') || name.contains(u'/') ||
      name.contains(u'\\') ||
      std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; }))
    return QStringLiteral(
               "the name \"%1\" holds \"/\", \"\\\", \"]\" or a control character, or begins or "
               "ends with a blank")
        .arg(name);
  // Last, when the name is known to hold no separator: the path measured is a file directly in
  // dir.
  if (const std::string why = state::FileNameLengthProblem(dir + toStd(name) + ".ini");
      !why.empty())
    return fromStd(why);
  return {};
}

}  // namespace Tenax::detail

namespace Tenax {

using detail::toStd;

void KeeperPrivate::refuseAll() {
  Diagnostic d{QString(),
               window ? QString::fromLatin1(window->metaObject()->className()) : QString(),
               NotKept::Failed, QStringLiteral("Keeper(): ") + refusal};
  d.severity = severityOf(d.reason);
  // Without a window nothing is read or written, and the users are no folder's.
  window = nullptr;
  // A list of its own, not one from the registry, so that the refusal does not reach other
  // keepers.
  users = std::make_shared<detail::UserList>(std::string(), name, std::string());
  users->refuse(toStd(refusal));
  refused.push_back(d);
  log({d});
}

}  // namespace Tenax

namespace Tenax {

void KeeperPrivate::checkUserFiles() {
  users->noteKeeper(name);
  const std::string why = users->tooLongFor(name);
  if (why.empty()) return;
  Diagnostic d{QString(), QString::fromLatin1(window->metaObject()->className()), NotKept::Failed,
               QStringLiteral("Keeper(): ") + detail::fromStd(why)};
  d.severity = severityOf(d.reason);
  refused.push_back(d);
  log({d});
}

}  // namespace Tenax
