#pragma once
// A new version of the application over the state an older (or newer) one stored: the state's
// version, the sections the application says moved, the migration of an older state, and the
// candidates a moved widget leaves for the developer to name.
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <string>

#include "WidgetState.h"
#include "ini/IniFiles.h"
#include "tenax/Diagnostic.h"
#include "tenax/Keeper.h"

namespace Tenax::detail {

// The root section's key holding the version of the state (absent: 0).
inline constexpr const char* kStateVersionKey = "STATEVERSION";

// Why Renamed cannot be applied (a cycle or chain, two paths onto one, a path onto itself or
// under itself, an empty path); empty when it can.
QString checkRenamed(const QMap<QString, QString>& renamed);

// Moves, in Ini as read, the sections under Root that Renamed names (the longest old path that is
// the section's path or a container of it) to their new paths. A section whose new path holds
// state already stays where it is (the new one wins).
void applyRenamed(TIniFile& ini, const std::string& root, const QMap<QString, QString>& renamed);

// The version stored under Root: 0 when there is none; nullopt when it is no whole number.
std::optional<int> storedVersion(TIniFile& ini, const std::string& root);

// Runs Migrate over Ini's sections under Root; false, with the reason in Error, when it threw or
// returned false.
bool runMigration(TIniFile& ini, const std::string& root, int stored,
                  const std::function<bool(int, StateEditor&)>& migrate, QString& error);

// Removes the sections at Path (from the root) and under it.
void removeUnder(TIniFile& ini, const std::string& root, const QString& path);

// Sections under Root that no widget of W takes, whose last name is that of a kept widget that
// has no section stored: the widget may be the one that moved, but is never given the value.
QList<Diagnostic> leafCandidates(TIniFile& ini, const std::string& root, const Walk& w);

}  // namespace Tenax::detail
