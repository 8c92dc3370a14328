#pragma once
// A typed field's value beside its text: the text as the user's locale shows it stays under
// TEXT, and the value of a number, date or time field goes under VALUE in a form no locale
// changes (state/TypedValues.h). A restore shows that value in the current locale, so that a
// state file keeps its meaning when the desktop's language changes; a file without VALUE reads
// as before, by its text.
#include <string>

#include "tenax/editfields/EditFields.h"
#include "tenax/platform/Platform.h"
#include "tenax/tenax_export.h"

namespace Tenax::panel {

// Writes VALUE when the field's type is a number, date or time and its text is a valid value.
TENAX_EXPORT void WriteTypedValue(TIniFile& Ini, const std::string& Section,
                                  const TEditFields& Field);
// After TEXT: a VALUE there is shown in the current locale, unless the text already stands for
// that very value (the same locale: the text stays as the user typed it). Raises Exception for a
// VALUE that is no value of the field's type; the field then keeps the text.
TENAX_EXPORT void ReadTypedValue(TIniFile& Ini, const std::string& Section, TEditFields& Field);

}  // namespace Tenax::panel
