#pragma once
/// \file
/// What a Tenax::Keeper did not keep, and why: Keeper::diagnostics() lists them, and warnings and
/// errors also go to the logging category "tenax.keeper".
#include <QMetaType>
#include <QObject>
#include <QString>

#include "tenax/tenaxqt_export.h"

namespace Tenax {
Q_NAMESPACE_EXPORT(TENAX_QT_EXPORT)

/// Why a widget, or a value stored for it, is not kept.
enum class NotKept {
  NoName,         ///< a widget of a kept kind without a usable objectName
  DuplicateName,  ///< a second widget with the same path of names (names match ignoring case)
  Excluded,       ///< by the exclusion list or the exclusion property, with its children
  UnknownKind,    ///< a named widget the keeper has nothing to keep of (labels, containers, ...)
  KindChanged,    ///< restore: the stored value belongs to another kind of widget
  Unparsable,     ///< restore: the stored value does not read as a value of the widget
  Failed,         ///< a save or restore of the widget failed (a side file, the state file)
  /// restore: two items of an item view with the same key under one parent; the first is taken
  DuplicateKey,
  Refused,  ///< a keep() call that keeps nothing: no widget, an unusable key, another window
  /// save: stored state that no widget took this session (a tab not built, a window not made, a
  /// widget renamed or removed); carried over unchanged, for a bounded time
  NoWidget,
};
Q_ENUM_NS(NotKept)

/// The reason in words.
TENAX_QT_EXPORT QString toString(NotKept reason);

/// A widget, or a value stored for one, that is not kept, and why.
struct TENAX_QT_EXPORT Diagnostic {
  Q_GADGET

 public:
  /// How much a diagnostic matters. Warnings and errors also go to the logging category
  /// "tenax.keeper".
  enum class Severity {
    Info,     ///< nothing is lost: a container walked, a label, a widget left out on purpose
    Warning,  ///< a widget or a stored value not kept: no name, a duplicate, a bad value
    Error,    ///< a save or restore that failed
  };
  Q_ENUM(Severity)

  QString path;       ///< the path of object names, or the parent's path and the class
  QString className;  ///< the widget's class
  /// Why it is not kept.
  NotKept reason;
  /// More about it (the key skipped, the error met), possibly empty.
  QString detail;
  /// How much it matters (set from the reason).
  Severity severity = Severity::Info;
};

/// The severity of a reason: Info for what loses nothing (UnknownKind, Excluded, NoWidget), Error for
/// Failed, Warning for the rest.
TENAX_QT_EXPORT Diagnostic::Severity severityOf(NotKept reason);

}  // namespace Tenax
