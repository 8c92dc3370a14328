#pragma once
/// \file
/// The component unit: everything a form needs to use the panel and the typed edit field.
#include "tenax/editfields/EditFields.h"
#include "tenax/panel/SelectF.h"
#include "tenax/panel/TenaxPanel.h"
#include "tenax/platform/Platform.h"
