/*
 * Turns the reason a widget's state was not kept into a short text and a severity, and defines the
 * log category for keeper messages.
 */
#include "tenax/Diagnostic.h"

#include "Logging.h"

namespace Tenax {

namespace detail {
// QtWarningMsg is the default threshold: debug and info messages stay off until logging rules
// enable them.
Q_LOGGING_CATEGORY(lcKeeper, "tenax.keeper", QtWarningMsg)
}  // namespace detail

QString toString(NotKept reason) {
  switch (reason) {
    case NotKept::NoName:
      return QStringLiteral("no name");
    case NotKept::DuplicateName:
      return QStringLiteral("duplicate name");
    case NotKept::Excluded:
      return QStringLiteral("excluded");
    case NotKept::UnknownKind:
      return QStringLiteral("unknown kind");
    case NotKept::KindChanged:
      return QStringLiteral("kind changed");
    case NotKept::Unparsable:
      return QStringLiteral("unparsable");
    case NotKept::Failed:
      return QStringLiteral("failed");
    case NotKept::DuplicateKey:
      return QStringLiteral("duplicate key");
    case NotKept::Refused:
      return QStringLiteral("refused");
    case NotKept::NoWidget:
      return QStringLiteral("no widget");
  }
  // Reached only by a value outside the cases above, which yields a null string.
  return {};
}

Diagnostic::Severity severityOf(NotKept reason) {
  switch (reason) {
    case NotKept::UnknownKind:  // nothing of value: labels, plain buttons, containers walked
    case NotKept::Excluded:     // the developer's choice
    case NotKept::NoWidget:     // carried over unchanged
      return Diagnostic::Severity::Info;
    case NotKept::Failed:
      return Diagnostic::Severity::Error;
    // A reason without a case of its own, such as DuplicateName, counts as a warning; a new
    // enumerator lands here too.
    default:
      return Diagnostic::Severity::Warning;
  }
}

}  // namespace Tenax
