#include "compile/help_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "ground/diagnostics.h"
#include "ground/scan_state.h"

namespace helpc {

namespace {

// Removes the help file by its name, when the name still leads to it.
void RemoveIfSame(HelpFile& h) {
  FileIdentity named;
  if (h.Files->IdentifyByName(h.Path, named) && SameFile(named, h.Identity)) h.Files->Remove(h.Path);
}

// A smaller old file is emptied at once: a thread would cost more than the
// emptying.
constexpr std::uint64_t kEmptyAsideSize = 16u << 20;

void Empty(HelpFile& h) { h.EmptyingFailed = !h.Files->Truncate(h.Descriptor, 0); }

}  // namespace

HelpFile::~HelpFile() {
  if (Emptying.joinable()) Emptying.join();
}

void AttachHelpFile(HelpFile& h, FileSystem& files, int descriptor, std::string name, NativeName path,
                    const FileIdentity& identity) {
  FinishEmptying(h);
  h.Files = &files;
  h.Descriptor = descriptor;
  h.Name = std::move(name);
  h.Path = std::move(path);
  h.Identity = identity;
  h.Position = 0;
  h.Buffered = 0;
  h.EmptyingFailed = false;
  // Had at once, before any thread of the run takes its share of the
  // address space: the writes cannot then fail for want of it.
  if (!h.Buffer) {
    h.Buffer.reset(static_cast<unsigned char*>(::operator new[](kHelpWriteSize, std::align_val_t{kHelpWriteAlignment})));
  }
}

void StartEmptying(HelpFile& h) {
  if (!h.Identity.Regular) return;
  if (h.Identity.Size < kEmptyAsideSize) {
    Empty(h);
    return;
  }
  // A thread that cannot be had only costs the time it would have saved.
  try {
    h.Emptying = std::thread([&h] { Empty(h); });
  } catch (const std::system_error&) {
    Empty(h);
  }
}

bool FinishEmptying(HelpFile& h) {
  if (h.Emptying.joinable()) h.Emptying.join();
  return !h.EmptyingFailed;
}

bool FlushHelpFile(HelpFile& h) {
  if (h.Buffered == 0) return true;
  std::size_t written = 0;
  const bool whole = h.Files->Write(h.Descriptor, h.Buffer.get(), h.Buffered, written);
  // After a failure the run ends: the buffer is given up either way, so
  // that nothing is written twice.
  h.Buffered = 0;
  return whole;
}

bool WriteHelpFile(HelpFile& h, const unsigned char* bytes, std::size_t count) {
  if (count == 0) return true;
  h.Position += count;
  while (count != 0) {
    const std::size_t room = kHelpWriteSize - h.Buffered;
    const std::size_t n = count < room ? count : room;
    std::memcpy(h.Buffer.get() + h.Buffered, bytes, n);
    h.Buffered += n;
    bytes += n;
    count -= n;
    if (h.Buffered == kHelpWriteSize && !FlushHelpFile(h)) return false;
  }
  return true;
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
  FinishEmptying(h);
  if (h.Descriptor >= 0) {
    const int error = errno;
    FlushHelpFile(h);
    h.Files->Close(h.Descriptor);
    errno = error;
  }
  h.Descriptor = -1;
  h.Buffered = 0;
}

void HelpFileFirst::AwaitEmptying() {
  if (Help == nullptr || FinishEmptying(*Help)) return;
  ScanState s;
  s.Out = &Out;
  Fatal(s, DiagnosticId::kCannotOpen, EmptyingName);
}

void HelpFileFirst::Settle() {
  AwaitEmptying();
  if (Help != nullptr && !FlushHelpFile(*Help)) FailUnchecked(DiagnosticId::kCannotWrite, Help->Name);
}

void HelpFileFirst::Take(const Diagnostic& d) {
  Settle();
  Out.Take(d);
}

}  // namespace helpc
