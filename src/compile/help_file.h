// The help file as the writer sees it: created empty, written in counted
// writes, its position counted in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace helpc {

struct HelpFile {
  std::FILE* File = nullptr;
  std::string Name;
  std::uint64_t Position = 0;  // bytes written since it was created
};

// Takes over a file just created empty.
void AttachHelpFile(HelpFile& h, std::FILE* file, std::string name);

// One counted write; false when it failed or was short.
bool WriteHelpFile(HelpFile& h, const unsigned char* bytes, std::size_t count);

// The explicit close at the end of a complete run; false when it failed.
bool CloseHelpFile(HelpFile& h);

// Closes a help file that a failed run leaves behind, as the end of the
// process would: the bytes written stay, nothing is added or removed.
void AbandonHelpFile(HelpFile& h);

}  // namespace helpc
