// The help file as the writer sees it: emptied beside pass 1, written in
// counted writes through a buffer, its position counted in bytes, closed
// once complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "ground/diagnostic.h"
#include "ground/file_system.h"
#include "ground/text.h"

namespace helpc {

// The bytes of the help file go out in writes of this many bytes, from a
// buffer that starts on a page, so that the file grows by whole pages at
// page-aligned offsets; only the last write of a run (or one before a
// diagnostic) is shorter.
inline constexpr std::size_t kHelpWriteSize = 256 * 1024;
inline constexpr std::size_t kHelpWriteAlignment = 4096;

struct AlignedBytesDelete {
  void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{kHelpWriteAlignment}); }
};

struct HelpFile {
  FileSystem* Files = nullptr;
  int Descriptor = -1;
  std::string Name;       // as diagnostics show it
  NativeName Path;        // as the platform opens it
  FileIdentity Identity;  // of the file the descriptor holds
  // Bytes written since it was emptied, those still in the buffer counted:
  // where the next byte of the file will stand.
  std::uint64_t Position = 0;

  // The bytes written to the help file that have not gone out yet.
  std::unique_ptr<unsigned char[], AlignedBytesDelete> Buffer;
  std::size_t Buffered = 0;

  // The old file's bytes are cut away on a thread of their own while pass
  // 1 reads (a large file can take long to empty); the run waits for it
  // before it shows anything or writes.
  std::thread Emptying;
  bool EmptyingFailed = false;

  HelpFile() = default;
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;
  ~HelpFile();
};

// Takes over a help file that is open and locked, not yet emptied.
void AttachHelpFile(HelpFile& h, FileSystem& files, int descriptor, std::string name, NativeName path,
                    const FileIdentity& identity);

// Empties the help file (a regular file only): on a thread of its own when
// there is much to cut away, else at once.
void StartEmptying(HelpFile& h);

// Waits until the emptying is done; false when it failed.
bool FinishEmptying(HelpFile& h);

// One counted write of the run's: the bytes are taken into the buffer,
// which is written whenever it is full. False when a write of the buffer
// failed or was short (errno tells why); the bytes the file system took
// stay in the file.
bool WriteHelpFile(HelpFile& h, const unsigned char* bytes, std::size_t count);

// Writes what the buffer holds; false as for WriteHelpFile.
bool FlushHelpFile(HelpFile& h);

// The explicit close at the end of a complete run, once the buffer has been
// written. A close that fails leaves no complete help file: the file is cut
// back to its first `bodies` bytes (its section bodies, as an error in the
// second pass leaves it), or removed when it cannot be cut; false then,
// errno telling why the close failed.
bool CloseHelpFile(HelpFile& h, std::uint64_t bodies);

// Closes a help file that a failed run leaves behind, as the end of the
// process would: the bytes written stay (what the buffer still holds goes
// out first), nothing is added or removed.
void AbandonHelpFile(HelpFile& h);

// The way of a run's diagnostics to `out`: nothing of the run shows before
// what the help file it watches owes by then. Before the first diagnostic
// the emptying is waited for (and when it failed, the fatal diagnostic
// "Cannot open" EmptyingName is handed on instead, as the emptying came first); before
// each diagnostic the buffer is written (and when that fails, the run ends
// as that write's unchecked failure, as it would have ended before the
// diagnostic).
class HelpFileFirst final : public DiagnosticSink {
 public:
  explicit HelpFileFirst(DiagnosticSink& out) : Out(out) {}

  void Watch(HelpFile& help) { Help = &help; }

  void Take(const Diagnostic& d) override;

  // What Take does before it hands on: afterwards nothing is owed.
  void Settle();

  // Waits for the emptying; when it failed, hands on its fatal diagnostic
  // and ends the run (FatalError).
  void AwaitEmptying();

  std::string EmptyingName;  // the help file as the command line names it

 private:
  HelpFile* Help = nullptr;
  DiagnosticSink& Out;
};

}  // namespace helpc
