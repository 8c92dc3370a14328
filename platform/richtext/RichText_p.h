#pragma once
// Rich Text Format for the rich-edit control's Qt document: a writer of RTF 1.x and a reader of
// what common word processors write.
//
// Internal to the project, not installed: exported only because the Qt face (libtenaxqt) calls
// it across the library boundary. Users must not rely on it.
#include <QTextDocument>
#include <cstddef>
#include <string>
#include <string_view>

#include "tenax/tenaxplatform_export.h"

class QTextEdit;

namespace richtext {

// Limits of the reader. Input beyond them is refused with an Exception that names the limit,
// before the document is touched.
inline constexpr std::size_t MaxRtfBytes = std::size_t{256} << 20;
inline constexpr int MaxGroupDepth = 1000;
// Characters of document text (UTF-16 units), paragraphs and formatting runs.
inline constexpr std::size_t MaxTextLength = std::size_t{16} << 20;
inline constexpr std::size_t MaxParagraphs = std::size_t{1} << 20;
inline constexpr std::size_t MaxRuns = std::size_t{2} << 20;
// Larger tables are cut short; the entries beyond them are ignored.
inline constexpr std::size_t MaxFonts = 16384;
inline constexpr std::size_t MaxColors = 16384;

// A complete RTF 1.x document (code page header, font table, colour table) for the document.
TENAX_PLATFORM_EXPORT std::string WriteRtf(const QTextDocument& Document);

// Replaces the document's contents with the RTF text. Raises Exception (core/Exceptions.h) with a
// clear message when the text is refused (not RTF, limits exceeded); the document is then left as
// it was. Truncated input is read as far as it goes.
TENAX_PLATFORM_EXPORT void ReadRtf(std::string_view Rtf, QTextDocument& Document);

// True when the bytes start with "{\rtf".
TENAX_PLATFORM_EXPORT bool LooksLikeRtf(std::string_view Bytes);

// A side file holds state as a state file does and is replaced as atomically: written to a
// temporary file in its folder, named after the process, and renamed over it, so a process
// killed while saving leaves the old contents or the new, never a part. It takes no folder lock:
// a folder that another process holds does not hold up a save. A new file keeps the mode of the
// file it replaces (the claim, made as private as its state file). Raises EFCreateError; a
// symbolic link at the name is refused (Exception) and nothing is written through it.
TENAX_PLATFORM_EXPORT void WriteSideFile(const std::string& FileName, const std::string& Bytes);
// The bytes of a side file; a file larger than MaxRtfBytes is refused (Exception) before it is
// read into memory, a symbolic link at the name is refused (Exception) and never followed, and
// anything else but a readable regular file raises EFOpenError.
TENAX_PLATFORM_EXPORT std::string ReadSideFile(const std::string& FileName);

// From now on, a change that makes a run of text without a blank longer than a few thousand
// characters (or ends the last one) breaks the edit's lines anywhere (or again at word
// boundaries): Qt lays such a run out in time quadratic in its length otherwise. Typing does
// not come here. Once per document.
TENAX_PLATFORM_EXPORT void WrapLongRunsAnywhere(QTextEdit& Edit);

}  // namespace richtext
