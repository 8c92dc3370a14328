#pragma once
/// \file
/// TEditFields: a single-line edit restricted to one value type. Nothing is checked while the
/// user types; when the focus leaves the field, a text that is no valid value of the type is
/// silently replaced by the text the field held when the focus entered it.
#include <cstdint>
#include <string>

#include "tenax/editfields/TextRules.h"
#include "tenax/platform/Platform.h"
#include "tenax/tenax_export.h"

/// The typed edit field: an edit whose text must be a valid value of RestrictToType when the
/// focus leaves it.
class TENAX_EXPORT TEditFields : public TMaskEdit {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TEditFields(TComponent* AOwner);

  ///@{
  /// For rtBoolean: the accepted words (any letter case), separated by any characters that are
  /// no letters or digits ("Yes;No", "Yes, No", "Yes/No"). Empty: the words t, true, f, false,
  /// y, yes, n, no, 0 and 1.
  const std::string& DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const std::string& Value) { FDisplayValues = Value; }
  ///@}
  /// The value type the text is checked against.
  TRestrictType RestrictToType() const { return GetRestrictToType(); }
  ///@{
  /// Whether an empty text may stay, whatever the type.
  bool EmptyTextOK() const { return FEmptyTextOK; }
  void SetEmptyTextOK(bool Value) { FEmptyTextOK = Value; }
  ///@}

  /// The text as a number, truncated toward zero. Raises EConvertError for a text that is no
  /// number and EInvalidOp for a value outside the 32-bit range, whatever the type.
  std::int32_t GetAsInteger() const;
  /// The text as it is.
  std::string GetAsString() const;
  /// The setters write the text as it is; it is validated only when the user next leaves.
  void SetAsInteger(std::int32_t Value);
  /// Writes the date and time as the locale writes them (FormatSettings).
  void SetAsDateTime(TDateTime Value);
  /// Sets the text as it is.
  virtual void SetAsString(const std::string& Value);
  /// The value type the text is checked against.
  TRestrictType GetRestrictToType() const { return FRestrictToType; }
  /// Changes the type only: the text stays as it is.
  virtual void SetRestrictToType(TRestrictType Value);

 protected:
  /// Fires OnEnter, then keeps the text to put back if the text at exit is refused.
  void DoEnter() override;
  /// Fires OnExit (which sees, and may change, the unchecked text), then validates.
  void DoExit() override;

 private:
  std::string FDisplayValues;
  std::string FEntryText;  // the text at the last focus entry
  TRestrictType FRestrictToType = rtNone;
  bool FEmptyTextOK = true;
};
