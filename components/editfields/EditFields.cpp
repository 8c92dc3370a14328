#include "editfields/EditFields.h"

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
  return TextAsInteger(Text());
}

std::string TEditFields::GetAsString() const {
  return Text();
}

void TEditFields::SetAsInteger(std::int32_t Value) {
  SetText(IntegerText(Value));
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
