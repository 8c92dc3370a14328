#pragma once
// Back-end of the graphics unit: conversions between the layer's colours and fonts and Qt's.
#include <QColor>
#include <QFont>

#include "graphics/Graphics.h"

QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);
QFont ToQFont(const TFont& Font);
// Copies face, height and style; colour and pitch stay as they are.
void FromQFont(const QFont& QtFont, TFont& Font);
// Maps the Windows faces that stored descriptions name to similar installed faces.
void InstallFontSubstitutes();
