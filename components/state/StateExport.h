#pragma once
// One self-contained file holding a user's kept state: state files and the side files they name,
// so that the state can be carried to another machine, or kept aside before a reset or an import
// replaces it. Written and read whole: a file cut short, changed, of another kind or of a newer
// format is refused before anything is applied.
//
// The format (text lines, then each file's bytes as they are):
//   TENAX STATE EXPORT <format>
//   user <name>                 the user whose state it is ("" for none)
//   file                        one block per file:
//   name <file name>              a plain file name, no folder
//   role <role>                   main | plain | side | keeper:<keeper name> (see below)
//   size <bytes>
//   <the bytes>
//   end <checksum>              FNV-1a 64 of everything before this line, in hex
// Roles of state files: "main" is the user's own file as the master file lists it, "keeper:K" the
// file keeper K has for that user, "plain" a file of no user; "side" is a side file.
#include <cstdint>
#include <string>
#include <vector>

#include "tenax/platform/core/Exceptions.h"
#include "tenax/tenaxstate_export.h"

namespace Tenax::state {

inline constexpr int ExportFormat = 1;

// An export file that cannot be read: its name and the cause.
class TENAX_STATE_EXPORT EStateExport : public Exception {
 public:
  using Exception::Exception;
};

struct TExportFile {
  std::string Name, Role, Bytes;
};

struct TStateExport {
  std::string User;
  std::vector<TExportFile> Files;
};

TENAX_STATE_EXPORT std::string FormatStateExport(const TStateExport& Export);
// Raises EStateExport naming FileName: not an export ("foreign"), of a newer format, or damaged.
TENAX_STATE_EXPORT TStateExport ParseStateExport(const std::string& Bytes,
                                                 const std::string& FileName);

// Writes the export to Path as a new file beside it, flushed and renamed over Path. Raises
// EFCreateError with the system's reason.
TENAX_STATE_EXPORT void WriteStateExport(const std::string& Path, const TStateExport& Export);
// Reads and checks the export in Path (EFOpenError when it cannot be read).
TENAX_STATE_EXPORT TStateExport ReadStateExport(const std::string& Path);

// Writes Bytes to Path through a temporary file beside it, flushed and renamed over it, with
// Path's permissions when it exists. Raises EFCreateError naming Path with the system's reason.
TENAX_STATE_EXPORT void WriteWholeFile(const std::string& Path, const std::string& Bytes);

// A state file of an export, by its full name and its role.
struct TStateFileRef {
  std::string Path, Role;
};
// The state files Files and the side files they name, as one export of User, read while no
// commit in their folder replaces any of them (waiting at most WaitMs for commits under way:
// Exception naming the folder when they outlast it). A side file named but gone is left out, as
// a restore finds it. EFOpenError when a state file cannot be read.
TENAX_STATE_EXPORT TStateExport ExportStateFiles(const std::vector<TStateFileRef>& Files,
                                                 const std::string& User, int WaitMs);
// Writes every file of Export into the folder Dir (ending in "/") under its name, so that a
// state file there reads its side files beside it.
TENAX_STATE_EXPORT void UnpackStateExport(const TStateExport& Export, const std::string& Dir);

}  // namespace Tenax::state
