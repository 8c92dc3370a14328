// The shared exit-validation table run against TEditFields, its focus entry and exit called
// as the platform calls them.
#include "TenaxU.h"
#include "TypedFieldDriver.h"

namespace {

class TEditFieldsDriver : public TTypedFieldDriver, private TEditFields {
 public:
  TEditFieldsDriver() : TEditFields(nullptr) {}
  void SetRestrictToType(TRestrictType Type) override { TEditFields::SetRestrictToType(Type); }
  void SetDisplayValues(const std::string& Words) override { TEditFields::SetDisplayValues(Words); }
  void SetEmptyTextOK(bool Value) override { TEditFields::SetEmptyTextOK(Value); }
  void SetText(const std::string& Text) override { TEditFields::SetText(Text); }
  std::string Text() const override { return TEditFields::Text(); }
  void Enter() override { DoEnter(); }
  void Leave() override { DoExit(); }
};

}  // namespace

std::unique_ptr<TTypedFieldDriver> MakeTypedField() {
  return std::make_unique<TEditFieldsDriver>();
}
