#include "editfields/EditFields.h"

#include <climits>

TEditFields::TEditFields(TComponent* AOwner) : TMaskEdit(AOwner) {}

void TEditFields::DoEnter() {
  // In place of the inherited DoEnter, which only fires OnEnter. A handler that raises leaves
  // the previous entry text in place.
  if (OnEnter) OnEnter(this);
  FEntryText = Text();
}

void TEditFields::DoExit() {
  // A handler that raises stops the validation: its error goes to the caller.
  if (OnExit) OnExit(this);
  if (!IsValidTypedText(FRestrictToType, Text(), FDisplayValues, FEmptyTextOK)) SetText(FEntryText);
}

std::int32_t TEditFields::GetAsInteger() const {
  const std::string S = Text();
  const std::int64_t Value = Trunc(StrToFloat(S));
  if (Value < INT32_MIN || Value > INT32_MAX)
    throw EInvalidOp("Invalid floating point operation: '" + S + "' is outside the Integer range");
  return static_cast<std::int32_t>(Value);
}

std::string TEditFields::GetAsString() const {
  return Text();
}

void TEditFields::SetAsInteger(std::int32_t Value) {
  SetText(FloatToStrF(Value, ffFixed, 18, 0));
}

void TEditFields::SetAsDateTime(TDateTime Value) {
  SetText(DateTimeToStr(Value));
}

void TEditFields::SetAsString(const std::string& Value) {
  SetText(Value);
}

void TEditFields::SetRestrictToType(TRestrictType Value) {
  FRestrictToType = Value;
}
