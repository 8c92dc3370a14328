#pragma once
// How a control looks, kept beside its value: its caption, visibility, enabled state, colour
// and font. Written once for the panel's walks and the Qt keeper.
#include <string>

#include "tenax/platform/graphics/Graphics.h"
#include "tenax/platform/ini/IniFiles.h"
#include "tenax/tenaxstate_export.h"

namespace Tenax::state {

inline constexpr const char* CaptionKey = "CAPTION";
inline constexpr const char* VisibleKey = "VISIBLE";
inline constexpr const char* EnabledKey = "ENABLED";
inline constexpr const char* ColorKey = "COLOR";

}  // namespace Tenax::state

// The font block: the section Section\Font.
TENAX_STATE_EXPORT void WriteFontToIni(const std::string& Section, const TFont& Font,
                                       TIniFile& IniFile);
TENAX_STATE_EXPORT void ReadFontFromIni(const std::string& Section, TFont& Font, TIniFile& IniFile);
