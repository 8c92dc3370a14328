#pragma once
/// \file
/// Edit boxes with an input mask.
#include <string>

#include "tenax/platform/controls/StdCtrls.h"
#include "tenax/tenaxplatform_export.h"

/// An edit whose EditMask (the part before the first ";") restricts what can be typed.
class TENAX_PLATFORM_EXPORT TCustomMaskEdit : public TCustomEdit {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
  ///@{
  /// The input mask; "" lets anything be typed.
  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& Value);
  ///@}

 private:
  std::string FEditMask;
};

/// The TCustomMaskEdit as forms declare it.
class TENAX_PLATFORM_EXPORT TMaskEdit : public TCustomMaskEdit {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};
