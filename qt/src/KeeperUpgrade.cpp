// The keeper over a state another version of the application stored: the migration of an older
// state, what a save does first (forgotten sections, renames, a newer state kept aside).
#include <filesystem>
#include <system_error>

#include "Keeper_p.h"
#include "Logging.h"
#include "Strings.h"
#include "Upgrade.h"
#include "state/StateRules.h"

namespace Tenax {

using detail::fromStd;

// Brings the stored section up to the application's state version and stops saves that would
// destroy a state it cannot replace. When a migration fails, migrateStored records the path in
// migrationFailedFile, and prepareSave then throws for that path by way of usable(). prepareSave
// only edits the accessor it is given and leaves the commit to its caller. Findings pass through
// reportUpgrade, which logs and keeps each pair of reason and detail once.
void KeeperPrivate::reportUpgrade(NotKept why, const QString& detail) {
  for (const Diagnostic& d : upgradeReport)
    if (d.reason == why && d.detail == detail) return;
  Diagnostic d{QString(), QString::fromLatin1(window ? window->metaObject()->className() : ""), why,
               detail};
  d.severity = severityOf(why);
  upgradeReport.push_back(d);
  log({d});
}

void KeeperPrivate::migrateStored() {
  // Without versions there is nothing to migrate: no read of the file more.
  if (options.stateVersion == 0) return;
  const std::string file = stateFile();
  if (!usable(file)) return;
  try {
    TIniFile ini(file);
    try {
      ini.Open();
    } catch (const EIniFileDamaged&) {
      return;  // the restore reports it
    }
    if (!ini.ReadBool(name, st::SavedKey, false)) return;
    const std::optional<int> stored = detail::storedVersion(ini, name);
    if (!stored)
      reportUpgrade(NotKept::Unparsable,
                    QStringLiteral("STATEVERSION=%1 is no whole number: taken for 0")
                        .arg(fromStd(ini.ReadString(name, detail::kStateVersionKey, ""))));
    const int from = stored.value_or(0);
    // With stateVersion 3, a stored 1 migrates from 1 and an unparsable value from 0; a stored 5
    // is left for prepareSave to copy aside.
    if (from >= options.stateVersion || !options.migrate) return;
    QString error;
    if (!detail::runMigration(ini, name, from, options.migrate, error)) {
      ini.Discard();
      migrationFailedFile = file;
      reportUpgrade(NotKept::Failed,
                    error + QStringLiteral(": the stored state stays as it was, unread and not "
                                           "saved over; the window starts as built"));
      return;
    }
    // Written in the same update as the migrated values, so the next run finds the section current
    // and does not migrate it twice.
    ini.WriteInteger(name, detail::kStateVersionKey, options.stateVersion);
    ini.SetLockWait(deadline().LeftMs());
    try {
      ini.UpdateFile();
    } catch (...) {
      ini.Discard();
      throw;
    }
    qCInfo(detail::lcKeeper).noquote()
        << fromStd(name) << "migrated" << fromStd(file) << "from state version" << from << "to"
        << options.stateVersion;
  } catch (const Exception& e) {
    failed(e);
  }
}

void KeeperPrivate::prepareSave(TIniFile& ini) {
  const std::string file = ExpandIniFileName(ini.FileName());
  // Checked before the first edit of the accessor. usable() compares plain strings, so it gets the
  // name as the accessor holds it, not the expanded path.
  if (!usable(ini.FileName()) || !usable(stateFile()))
    throw Exception("not saved: the migration of " + file +
                    " failed, and the stored state stays as it was");
  for (const QString& path : forgotten) detail::removeUnder(ini, name, path);
  detail::applyRenamed(ini, name, options.renamed);
  // A state a newer version stored: kept beside, never written over blindly.
  const int stored = detail::storedVersion(ini, name).value_or(0);
  if (stored > options.stateVersion && ini.ReadBool(name, st::SavedKey, false)) {
    // With stateVersion 3 and a stored 5, "a.ini" is copied to "a.ini.v5".
    const std::string aside = file + ".v" + std::to_string(stored);
    std::error_code ec;
    // Copies the file on disk, so the removals and renames made above in the accessor are not in
    // the copy. An earlier copy of the same version is replaced.
    std::filesystem::copy_file(file, aside, std::filesystem::copy_options::overwrite_existing, ec);
    // Throwing here keeps the save from replacing a newer state that has no copy.
    if (ec)
      throw Exception("not saved: the state of version " + std::to_string(stored) + " in " + file +
                      " could not be kept as " + aside + ": " + ec.message());
    qCInfo(detail::lcKeeper).noquote() << fromStd(name) << "keeps the state of the newer version"
                                       << stored << "as" << fromStd(aside);
  }
}

}  // namespace Tenax
