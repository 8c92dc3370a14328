#pragma once
// What a kept value looks like in a state or master file, written once for the two walkers: the
// panel's (control -> value) and the Qt keeper's (QWidget -> value). Plain functions over values
// and the INI accessor; no control and no Qt here.
//
// Two value formats share every key rule below:
//  - TProfileFormat: the value as the profile functions hold it (read trimmed, unquoted, cut at
//    1023 characters, written up to its first line break). The panel's files keep it.
//  - TExactFormat: the keeper's entries. Every value comes back exactly as it was written:
//      * it is written between double quotation marks, which the reader's unquoting removes,
//        so blanks at either end and quotation marks inside survive;
//      * inside, "\" is written "\\", a line feed "\n", a carriage return "\r", a tab "\t" and
//        every other byte below 0x20, and 0x7F, as "\xHH"; nothing else is changed ("=", "[",
//        ";" and any Unicode stand as they are, in UTF-8);
//      * a value whose written form is longer than 1000 bytes is cut into pieces of at most
//        1000 bytes, never inside an escape or a UTF-8 sequence: the first piece is stored under
//        KEY, the next ones under KEY#2, KEY#3, ..., each between quotation marks; a reader joins
//        KEY, KEY#2, ... for as long as the next one is there.
//    A value that is not this form (a "\" before another letter, a cut "\x") is refused.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tenax/platform/core/Exceptions.h"
#include "tenax/platform/ini/IniFiles.h"
#include "tenax/tenaxstate_export.h"

namespace Tenax::state {

// Raised by a format that cannot read what it finds; nothing of the value is applied.
class TENAX_STATE_EXPORT EStateValue : public Exception {
 public:
  using Exception::Exception;
};

class TENAX_STATE_EXPORT TValueFormat {
 public:
  virtual ~TValueFormat() = default;
  virtual void Write(TIniFile& Ini, const std::string& Section, const std::string& Key,
                     std::string_view Value) const = 0;
  // Nothing when the key is missing; raises EStateValue when the value cannot be read.
  virtual std::optional<std::string> Read(TIniFile& Ini, const std::string& Section,
                                          const std::string& Key) const = 0;
};

class TENAX_STATE_EXPORT TProfileFormat final : public TValueFormat {
 public:
  void Write(TIniFile& Ini, const std::string& Section, const std::string& Key,
             std::string_view Value) const override;
  std::optional<std::string> Read(TIniFile& Ini, const std::string& Section,
                                  const std::string& Key) const override;
};

class TENAX_STATE_EXPORT TExactFormat final : public TValueFormat {
 public:
  static constexpr std::size_t PieceBytes = 1000;
  void Write(TIniFile& Ini, const std::string& Section, const std::string& Key,
             std::string_view Value) const override;
  std::optional<std::string> Read(TIniFile& Ini, const std::string& Section,
                                  const std::string& Key) const override;
};

TENAX_STATE_EXPORT const TProfileFormat& ProfileFormat();
TENAX_STATE_EXPORT const TExactFormat& ExactFormat();

// The exact format's escaping of one value, and its inverse (EStateValue for a bad escape).
TENAX_STATE_EXPORT std::string Escape(std::string_view Value);
TENAX_STATE_EXPORT std::string Unescape(std::string_view Written);

// --- keys ---

// A check box's state as a word; words are compared exactly, anything else is no state.
enum class TCheckWord { Unchecked, Checked, Grayed };
TENAX_STATE_EXPORT const char* CheckWord(TCheckWord State);
TENAX_STATE_EXPORT std::optional<TCheckWord> CheckWordFrom(std::string_view Word);

inline constexpr const char* TextKey = "TEXT";
inline constexpr const char* ItemIndexKey = "ITEMINDEX";
inline constexpr const char* CheckedKey = "CHECKED";
inline constexpr const char* StateKey = "STATE";
inline constexpr const char* PositionKey = "POSITION";
inline constexpr const char* CountKey = "COUNT";
inline constexpr const char* SelCountKey = "SELCOUNT";
inline constexpr const char* ColCountKey = "COLCOUNT";
inline constexpr const char* RowCountKey = "ROWCOUNT";
inline constexpr const char* SaveFileKey = "SAVEFILE";
// A section that holds a save: every saved control's and the root's ("1").
inline constexpr const char* SavedKey = "SAVED";
// A record of a side file in use by a save: the process that claimed or replaced it, and which
// file a removal means (its identity).
inline constexpr const char* PidKey = "PID";
inline constexpr const char* FileKey = "FILE";
// A section carried over by saves that did not write it (its control was not there): the day
// the first of them ran (YYYY-MM-DD).
inline constexpr const char* CarriedKey = "CARRIED";

// LINE<n> and NAMELINE<n> of a list of lines, n from 1.
TENAX_STATE_EXPORT std::string LineKey(int N);
TENAX_STATE_EXPORT std::string NameLineKey(int N);
// The check state of item I of a list, from 0.
TENAX_STATE_EXPORT std::string ItemStateKey(int I);
// The k-th selected item of a list, k from 1.
TENAX_STATE_EXPORT std::string SelectedKey(int K);
// The cell at column Col and row Row (both from 0): CELL<Col+1>,<Row+1>.
TENAX_STATE_EXPORT std::string CellKey(int Col, int Row);

// --- lines (a memo's, a plain text's) ---

// COUNT, then LINE<n> for every line and, with NameLines, NAMELINE<n> (the line up to its first
// "=", empty without one) after each.
TENAX_STATE_EXPORT void WriteLines(TIniFile& Ini, const std::string& Section,
                                   const std::vector<std::string>& Lines,
                                   const TValueFormat& Format, bool NameLines);
// The same for Count lines that Line gives one by one, in order from 0: a caller holding one
// large text hands out its lines without a copy of each.
TENAX_STATE_EXPORT void WriteLines(TIniFile& Ini, const std::string& Section, int Count,
                                   const std::function<std::string_view(int Index)>& Line,
                                   const TValueFormat& Format, bool NameLines);
struct TReadLines {
  std::vector<std::string> Lines;
  // COUNT was beyond what any file holds: Lines are those present, and the caller fails.
  bool DamagedCount = false;
  int Count = 0;
};
TENAX_STATE_EXPORT TReadLines ReadLines(TIniFile& Ini, const std::string& Section,
                                        const TValueFormat& Format);
// A count of lines or items above what any file the accessor reads can hold.
TENAX_STATE_EXPORT bool DamagedCount(int Count);

// --- grid cells ---

// COLCOUNT, ROWCOUNT, then CELL<c>,<r> column by column.
TENAX_STATE_EXPORT void WriteCells(TIniFile& Ini, const std::string& Section, int Cols, int Rows,
                                   const std::function<std::string(int Col, int Row)>& Cell,
                                   const TValueFormat& Format);
// Every cell of a Cols x Rows grid, column by column; a missing cell reads as "".
TENAX_STATE_EXPORT void ReadCells(
    TIniFile& Ini, const std::string& Section, int Cols, int Rows,
    const std::function<void(int Col, int Row, std::string Text)>& Cell,
    const TValueFormat& Format);

}  // namespace Tenax::state
