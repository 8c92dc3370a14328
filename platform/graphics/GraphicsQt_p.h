#pragma once
// Back-end of the graphics unit: conversions between the layer's colours and fonts and Qt's.
//
// Internal to the project, not installed. The conversions marked TENAX_PLATFORM_EXPORT are exported
// only because the Qt face (libtenaxqt) calls them across the library boundary; users must not
// rely on them.
#include <QColor>
#include <QFont>

#include "graphics/Graphics.h"
#include "tenax/tenaxplatform_export.h"

TENAX_PLATFORM_EXPORT QColor ToQColor(TColor Color);
TENAX_PLATFORM_EXPORT TColor FromQColor(const QColor& Color);
TENAX_PLATFORM_EXPORT QFont ToQFont(const TFont& Font);
// Copies face, height and style; colour and pitch stay as they are.
TENAX_PLATFORM_EXPORT void FromQFont(const QFont& QtFont, TFont& Font);
// Maps the Windows faces that stored descriptions name to similar installed faces.
void InstallFontSubstitutes();
