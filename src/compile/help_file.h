// The help file as the writer sees it: emptied by the driver, written in
// counted writes, its position counted in bytes, closed once complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ground/file_system.h"

namespace helpc {

struct HelpFile {
  FileSystem* Files = nullptr;
  int Descriptor = -1;
  std::string Name;       // as diagnostics show it
  NativeName Path;        // as the platform opens it
  FileIdentity Identity;  // of the file the descriptor holds
  std::uint64_t Position = 0;  // bytes written since it was emptied
};

// Takes over a help file that is open, locked and empty.
void AttachHelpFile(HelpFile& h, FileSystem& files, int descriptor, std::string name, NativeName path,
                    const FileIdentity& identity);

// One counted write; false when it failed or was short.
bool WriteHelpFile(HelpFile& h, const unsigned char* bytes, std::size_t count);

// The explicit close at the end of a complete run. A close that fails
// leaves no complete help file: the file is cut back to its first `bodies`
// bytes (its section bodies, as an error in the second pass leaves it), or
// removed when it cannot be cut; false then, errno telling why the close
// failed.
bool CloseHelpFile(HelpFile& h, std::uint64_t bodies);

// Closes a help file that a failed run leaves behind, as the end of the
// process would: the bytes written stay, nothing is added or removed.
void AbandonHelpFile(HelpFile& h);

}  // namespace helpc
