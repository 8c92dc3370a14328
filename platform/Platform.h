#pragma once
// The component layer: everything that components and applications may use.
// No header reachable from here includes Qt.
#include "core/Classes.h"
#include "core/Exceptions.h"
#include "graphics/Graphics.h"
#include "sysutils/SysUtils.h"
