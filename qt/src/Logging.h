#pragma once
// The keeper's logging category, "tenax.keeper": what a developer should see of the state not
// kept (warnings) and of failed saves and restores (errors).
#include <QLoggingCategory>

namespace Tenax::detail {
Q_DECLARE_LOGGING_CATEGORY(lcKeeper)
}  // namespace Tenax::detail
