#pragma once
// Where a keeper's files go and which names it takes: checked once, when the keeper is made, so
// that a name that could never be saved is refused with its reason instead of failing every save.
#include <QString>
#include <string>

namespace Tenax::detail {

// The folder of a keeper's files, ending in "/": the application's configuration folder when
// Given is empty, a folder inside it when Given is relative, Given itself when absolute. "" when
// a relative Given leaves the application's folder ("..", "a/../.."); Why then says so.
QString keeperDirectory(const QString& given, QString* why);

// Why Name cannot name a keeper's state file and section, or "" when it can: empty, a path
// separator, a control character, "]" or a blank at either end (which no section name keeps),
// "." or "..", or a state file name too long for the folder Dir.
QString keeperNameProblem(const QString& name, const std::string& dir);

}  // namespace Tenax::detail
