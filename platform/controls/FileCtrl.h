#pragma once
/// \file
/// Drive selection.
#include "tenax/platform/controls/StdCtrls.h"
#include "tenax/tenaxplatform_export.h"

/// A drop-down list of the drives of the machine. A Linux machine has one tree of files, so the
/// list offers the one drive "c", which stands for the root folder "/".
class TENAX_PLATFORM_EXPORT TDriveComboBox : public TCustomComboBox {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TDriveComboBox(TComponent* AOwner);
  /// The drive letter, in lower case.
  char Drive() const { return FDrive; }
  /// Selects the drive with that letter (in either case); a letter the machine has not got,
  /// and the blank, change nothing.
  void SetDrive(char Value);

 private:
  char FDrive = 'c';
};
