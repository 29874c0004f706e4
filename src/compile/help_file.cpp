#include "compile/help_file.h"

#include <cerrno>

namespace helpc {

namespace {

// Removes the help file by its name, when the name still leads to it.
void RemoveIfSame(HelpFile& h) {
  FileIdentity named;
  if (h.Files->IdentifyByName(h.Path, named) && SameFile(named, h.Identity)) h.Files->Remove(h.Path);
}

}  // namespace

void AttachHelpFile(HelpFile& h, FileSystem& files, int descriptor, std::string name, NativeName path,
                    const FileIdentity& identity) {
  h.Files = &files;
  h.Descriptor = descriptor;
  h.Name = std::move(name);
  h.Path = std::move(path);
  h.Identity = identity;
  h.Position = 0;
}

bool WriteHelpFile(HelpFile& h, const unsigned char* bytes, std::size_t count) {
  if (count == 0) return true;
  std::size_t written = 0;
  const bool whole = h.Files->Write(h.Descriptor, bytes, count, written);
  h.Position += written;
  return whole;
}

bool CloseHelpFile(HelpFile& h, std::uint64_t bodies) {
  FileSystem& files = *h.Files;
  const int fd = h.Descriptor;
  h.Descriptor = -1;
  // A second descriptor keeps the file, and its lock, through the close, so
  // that a close that fails can still be undone through it.
  const int keep = files.Duplicate(fd);
  const int undo = keep >= 0 ? keep : fd;
  bool closed = keep >= 0 && files.Close(fd);
  int error = errno;
  bool cut = true;
  if (!closed && h.Identity.Regular) cut = files.Truncate(undo, bodies);
  if (!files.Close(undo) && closed) {
    closed = false;
    error = errno;
    cut = false;  // the file is closed: nothing can cut it any more
  }
  if (closed) return true;
  if (!cut && h.Identity.Regular) RemoveIfSame(h);
  errno = error;
  return false;
}

void AbandonHelpFile(HelpFile& h) {
  if (h.Descriptor >= 0) h.Files->Close(h.Descriptor);
  h.Descriptor = -1;
}

}  // namespace helpc
