#pragma once
/// \file
/// The component layer: everything that components and applications may use.
/// No header reachable from here includes Qt.
#include "tenax/platform/controls/Buttons.h"
#include "tenax/platform/controls/CheckLst.h"
#include "tenax/platform/controls/ComCtrls.h"
#include "tenax/platform/controls/Controls.h"
#include "tenax/platform/controls/Dialogs.h"
#include "tenax/platform/controls/ExtCtrls.h"
#include "tenax/platform/controls/FileCtrl.h"
#include "tenax/platform/controls/Forms.h"
#include "tenax/platform/controls/Grids.h"
#include "tenax/platform/controls/Mask.h"
#include "tenax/platform/controls/StdCtrls.h"
#include "tenax/platform/core/Classes.h"
#include "tenax/platform/core/Exceptions.h"
#include "tenax/platform/graphics/Graphics.h"
#include "tenax/platform/ini/IniFiles.h"
#include "tenax/platform/sysutils/SysUtils.h"
