#pragma once
/// \file
/// Tenax::StateEditor: what a migration (KeeperOptions::migrate) may do to the state an older
/// version of the application stored for one window.
#include <QString>
#include <QStringList>

#include "tenax/tenaxqt_export.h"

namespace Tenax {

namespace detail {
struct StateEditorAccess;
}

/// The stored sections of one window, by their paths of object names from the window
/// ("box\\title"; "" is the window itself). Names match ignoring case, as the file does. A
/// section's operations take the sections under it along (a container's path moves, copies or
/// removes all it held). What is done lands in the file only when the migration returns true.
class TENAX_QT_EXPORT StateEditor {
 public:
  /// The paths stored, in file order.
  QStringList sections() const;
  /// True when the section at path holds a key.
  bool hasSection(const QString& path) const;
  /// The value stored under key, decoded; empty when there is none.
  QString value(const QString& path, const QString& key) const;
  /// Moves the section at from (and those under it) to to; false when from holds nothing or
  /// to (or a section under it) holds something already.
  bool renameSection(const QString& from, const QString& to);
  /// As renameSection, leaving from where it is.
  bool copySection(const QString& from, const QString& to);
  /// Removes the section at path and those under it.
  void removeSection(const QString& path);
  /// Renames a key of the section at path; false when it has no such key or to is taken.
  bool renameKey(const QString& path, const QString& from, const QString& to);
  /// Removes a key (with its continuations) from the section at path.
  void removeKey(const QString& path, const QString& key);

 private:
  friend struct detail::StateEditorAccess;
  explicit StateEditor(void* access) : m_access(access) {}
  void* m_access;
};

}  // namespace Tenax
