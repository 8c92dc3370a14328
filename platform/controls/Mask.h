#pragma once
// Edit boxes with an input mask.
#include <string>

#include "controls/StdCtrls.h"

// An edit whose EditMask (the part before the first ";") restricts what can be typed.
class TCustomMaskEdit : public TCustomEdit {
 public:
  explicit TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& Value);

 private:
  std::string FEditMask;
};

class TMaskEdit : public TCustomMaskEdit {
 public:
  explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};
