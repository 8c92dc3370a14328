#pragma once
// One typed edit field, driven as a user drives it: the shared table of valid and invalid
// texts runs through this against every field that restricts its text to a type. Each test
// program that runs the table defines MakeTypedField for its own field.
#include <memory>
#include <string>

#include "editfields/TextRules.h"

class TTypedFieldDriver {
 public:
  virtual ~TTypedFieldDriver() = default;
  virtual void SetRestrictToType(TRestrictType Type) = 0;
  virtual void SetDisplayValues(const std::string& Words) = 0;
  virtual void SetEmptyTextOK(bool Value) = 0;
  // The text as code writes it: no validation.
  virtual void SetText(const std::string& Text) = 0;
  virtual std::string Text() const = 0;
  // The focus enters the field, or leaves it for another control of its window.
  virtual void Enter() = 0;
  virtual void Leave() = 0;
};

std::unique_ptr<TTypedFieldDriver> MakeTypedField();

// The text a field holds when the focus enters it, in the tests that type and leave.
inline constexpr const char* Entry = "entry text";

// Enters the field holding Entry, types Typed and leaves; the text left behind. Field: a driver,
// or anything with SetText, Text, Enter and Leave.
template <class Field>
std::string TypeAndLeave(Field& F, const std::string& Typed) {
  F.SetText(Entry);
  F.Enter();
  F.SetText(Typed);
  F.Leave();
  return F.Text();
}
