// The users of a keeper's master file: adding, deleting and switching users, and the dialog.
#include <QMessageBox>

#include "Keeper_p.h"
#include "Logging.h"
#include "Strings.h"
#include "tenax/Keeper.h"
#include "tenax/UserDialog.h"

namespace Tenax {

QStringList Keeper::users() const {
  return d->users->names();
}
QString Keeper::currentUser() const {
  return d->users->current();
}

bool Keeper::addUser(const QString& name, QString* error) {
  // Each keeper of the list has a file for the user: all of them must be names that work.
  std::vector<std::string> keepers;
  for (const KeeperPrivate* k : d->sharing()) keepers.push_back(k->name);
  return d->users->add(name, error, keepers);
}
bool Keeper::deleteUser(const QString& name, QString* error) {
  return d->users->remove(name, error);
}

bool Keeper::switchUser(const QString& name, QString* error, UnsavedState unsaved) {
  d->switchNotSaved = false;
  if (!name.isEmpty() && !d->users->has(name)) {
    if (error) *error = QStringLiteral("There is no user \"%1\".").arg(name);
    return false;
  }
  if (d->users->isCurrent(name)) return true;
  // A user whose files some keeper cannot have (a name made long for keepers of shorter names)
  // would fail every save: the switch is refused before anything is saved.
  for (KeeperPrivate* k : d->sharing())
    if (const std::string why = d->users->tooLongFor(k->name, name); !why.empty()) {
      if (error) *error = detail::fromStd(why);
      return false;
    }
  // Every window of these users is about to show another user's state: what each shows now
  // must be on disk first, unless the caller gives it up (a user whose saves fail must not hold
  // the application); then the failure is still reported and nothing is written in its place.
  const QList<KeeperPrivate*> all = d->sharing();
  // The saves and the master file share one wait for other processes' locks.
  const st::TDeadline wait;
  struct CallWait {
    QList<QPointer<KeeperPrivate>> keepers;  // a saved handler may delete a window, and its keeper
    ~CallWait() {
      for (KeeperPrivate* k : keepers)
        if (k) k->callDeadline.reset();
    }
  } callWait;
  for (KeeperPrivate* k : all) {
    k->callDeadline = wait;
    callWait.keepers.push_back(k);
  }
  QString notSaved;
  for (KeeperPrivate* k : all) {
    if (k->save(SaveWhy::Explicit) || !notSaved.isEmpty()) continue;
    notSaved = QStringLiteral("The state of the current user could not be saved");
    for (const Diagnostic& x : k->lastSkipped)
      if (x.reason == NotKept::Failed) notSaved += QStringLiteral(": ") + x.detail;
    if (unsaved == UnsavedState::Abandon) continue;
    d->switchNotSaved = true;
    if (error) *error = notSaved;
    return false;
  }
  const QString before = d->users->current();
  if (!d->users->setCurrent(name, error, wait)) return false;
  if (error) *error = notSaved;
  qCInfo(detail::lcKeeper).noquote()
      << "switched from" << (before.isEmpty() ? QStringLiteral("no user") : before) << "to"
      << (d->users->current().isEmpty() ? QStringLiteral("no user") : d->users->current()) << "in"
      << all.size() << "windows";
  for (KeeperPrivate* k : all) k->restore();
  const QString current = d->users->current();
  for (KeeperPrivate* k : all) Q_EMIT k->q->userChanged(current);
  return true;
}

bool Keeper::selectUser(QWidget* parent) {
  UserDialog dialog(*this, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = dialog.chosenUser();
  if (chosen.isEmpty() || chosen == currentUser()) return false;
  QString error;
  if (switchUser(chosen, &error)) return true;
  if (!d->switchNotSaved) {
    QMessageBox::warning(parent, tr("Select User"), error);
    return false;
  }
  // The person decides whether what cannot be saved is given up.
  const auto answer = QMessageBox::warning(
      parent, tr("Select User"),
      tr("%1.\n\nSwitch to \"%2\" anyway? What changed since the last save is lost.")
          .arg(error, chosen),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes && switchUser(chosen, nullptr, UnsavedState::Abandon);
}

}  // namespace Tenax
