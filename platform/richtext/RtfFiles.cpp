// Side files of rich texts: read with a size limit, replaced atomically.
#include <filesystem>

#include "core/Classes.h"
#include "core/Exceptions.h"
#include "ini/IniStorage_p.h"
#include "richtext/RichText_p.h"

namespace richtext {

void WriteSideFile(const std::string& FileName, const std::string& Bytes) {
  // No folder lock: the temporary file is named after the process, so a folder that another
  // process holds does not hold up a save.
  std::string target;
  const tenax::ini::FolderLock unlocked;
  int error = tenax::ini::ResolveTarget(FileName, target);
  if (!error) error = tenax::ini::ReplaceFile(target, Bytes, unlocked);
  if (error) throw EFCreateError(FileName, error);
}

std::string ReadSideFile(const std::string& FileName) {
  // Refused before it is read into memory: a side file this large is no document of ours.
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(FileName, ec); !ec && size > MaxRtfBytes)
    throw Exception("Rich Text Format refused: " + FileName + " is larger than " +
                    std::to_string(MaxRtfBytes >> 20) + " MiB");
  return ReadFileBytes(FileName);
}

}  // namespace richtext
