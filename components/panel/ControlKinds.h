#pragma once
// Which of the kept kinds a component is, found once per class: a save or restore asks for
// every component, and a chain of dynamic_casts per component was a fifth of a save's work.
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tenax/editfields/EditFields.h"
#include "tenax/platform/Platform.h"

namespace Tenax::panel {

enum TKind : std::uint32_t {
  kControl = 1u << 0,
  kWinControl = 1u << 1,
  kRadioButton = 1u << 2,
  kSpeedButton = 1u << 3,
  kTrackBar = 1u << 4,
  kUpDown = 1u << 5,
  kRadioGroup = 1u << 6,
  kComboBox = 1u << 7,
  kDriveComboBox = 1u << 8,
  kCheckBox = 1u << 9,
  kMemo = 1u << 10,
  kRichEdit = 1u << 11,
  kStringGrid = 1u << 12,
  kListBox = 1u << 13,
  kCheckListBox = 1u << 14,
  kColorDialog = 1u << 15,
  kFontDialog = 1u << 16,
  kTypedField = 1u << 17,
};

namespace detail {
template <class T>
std::uint32_t KindIf(const TComponent& C, TKind K) {
  return dynamic_cast<const T*>(&C) ? K : 0u;
}

inline std::uint32_t FindKinds(const TComponent& C) {
  return KindIf<TControl>(C, kControl) | KindIf<TWinControl>(C, kWinControl) |
         KindIf<TRadioButton>(C, kRadioButton) | KindIf<TSpeedButton>(C, kSpeedButton) |
         KindIf<TTrackBar>(C, kTrackBar) | KindIf<TUpDown>(C, kUpDown) |
         KindIf<TCustomRadioGroup>(C, kRadioGroup) | KindIf<TCustomComboBox>(C, kComboBox) |
         KindIf<TDriveComboBox>(C, kDriveComboBox) | KindIf<TCustomCheckBox>(C, kCheckBox) |
         KindIf<TMemo>(C, kMemo) | KindIf<TRichEdit>(C, kRichEdit) |
         KindIf<TStringGrid>(C, kStringGrid) | KindIf<TCustomListBox>(C, kListBox) |
         KindIf<TCheckListBox>(C, kCheckListBox) | KindIf<TColorDialog>(C, kColorDialog) |
         KindIf<TFontDialog>(C, kFontDialog) | KindIf<TEditFields>(C, kTypedField);
}
}  // namespace detail

// The kinds of C's class. A form holds few classes, so a short list searched by the address of
// the class's type information beats hashing its name.
inline std::uint32_t KindsOf(const TComponent& C) {
  thread_local std::vector<std::pair<const std::type_info*, std::uint32_t>> known;
  const std::type_info* type = &typeid(C);
  for (const auto& [t, kinds] : known)
    if (t == type) return kinds;
  const std::uint32_t kinds = detail::FindKinds(C);
  known.emplace_back(type, kinds);
  return kinds;
}

// C as a T when its class is of kind K, else null. The classes derive singly from TComponent,
// so the static cast is the dynamic one's result.
template <class T>
T* As(TComponent& C, std::uint32_t Kinds, TKind K) {
  return (Kinds & K) ? static_cast<T*>(&C) : nullptr;
}

}  // namespace Tenax::panel
