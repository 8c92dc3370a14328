#pragma once
/// \file
/// The component unit: everything a form needs to use the panel and the typed edit field.
#include "Platform.h"
#include "editfields/EditFields.h"
#include "panel/SelectF.h"
#include "panel/TenaxPanel.h"
