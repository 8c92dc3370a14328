#pragma once
/// \file
/// The component layer: everything that components and applications may use.
/// No header reachable from here includes Qt.
#include "controls/Buttons.h"
#include "controls/CheckLst.h"
#include "controls/ComCtrls.h"
#include "controls/Controls.h"
#include "controls/Dialogs.h"
#include "controls/ExtCtrls.h"
#include "controls/FileCtrl.h"
#include "controls/Forms.h"
#include "controls/Grids.h"
#include "controls/Mask.h"
#include "controls/StdCtrls.h"
#include "core/Classes.h"
#include "core/Exceptions.h"
#include "graphics/Graphics.h"
#include "ini/IniFiles.h"
#include "sysutils/SysUtils.h"
