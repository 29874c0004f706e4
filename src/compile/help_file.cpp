#include "compile/help_file.h"

namespace helpc {

void AttachHelpFile(HelpFile& h, std::FILE* file, std::string name) {
  // Unbuffered: each counted write goes to the file as one write, so the
  // file holds exactly what was written whenever the run ends.
  std::setvbuf(file, nullptr, _IONBF, 0);
  h.File = file;
  h.Name = std::move(name);
  h.Position = 0;
}

bool WriteHelpFile(HelpFile& h, const unsigned char* bytes, std::size_t count) {
  if (count == 0) return true;
  const std::size_t written = std::fwrite(bytes, 1, count, h.File);
  h.Position += written;
  return written == count;
}

bool CloseHelpFile(HelpFile& h) {
  std::FILE* f = h.File;
  h.File = nullptr;
  return std::fclose(f) == 0;
}

void AbandonHelpFile(HelpFile& h) {
  if (h.File != nullptr) std::fclose(h.File);
  h.File = nullptr;
}

}  // namespace helpc
