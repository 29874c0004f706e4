// The file operations of a run, over the platform's own calls: POSIX
// descriptors, or on Windows the C runtime's descriptors over files opened
// by their wide names. A run makes each of them through one FileSystem
// object, so that a test can make any one of them fail as the system would
// (errno set) and look at what the run then leaves on disk. Beside it, the
// rules every reader of a file shares: what tells one file from another
// (FileIdentity), which files are not read at all (RefusalOf) and the one
// read of a whole file (ReadWholeFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#ifndef _WIN32
struct stat;
#endif

namespace helpc {

// A file name as the platform takes it: its bytes, or on Windows its UTF-16
// characters.
#ifdef _WIN32
using NativeName = std::wstring;
#else
using NativeName = std::string;
#endif

// What tells files apart: the device and the file's number on it.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Number = 0;
  // A regular file (on Windows: a file on disk), the only kind that is
  // emptied and, on Windows, the only kind whose identity is compared.
  bool Regular = false;
  // The file's size in bytes when it was identified.
  std::uint64_t Size = 0;
};

// True when both identities are those of one file.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

#ifndef _WIN32
// The identity of the file a stat call described.
FileIdentity IdentityOf(const struct stat& st);
#endif

// Why a file open for reading is not read, learnt before a byte of it is:
// it is a folder, or something else that is no regular file (a FIFO or a
// device, whose reads could block or never end), or it holds more bytes
// than the reader's limit. kUnknown when that cannot be learnt (errno).
enum class FileRefusal { kNone, kUnknown, kFolder, kNotRegular, kTooLarge };

// Opens the file `name` (UTF-8 on Windows) for reading, without waiting
// (a FIFO with no writer does not block the open) and without becoming
// the process's terminal; the descriptor, or -1 with errno set.
int OpenToRead(const std::string& name);

// What the open descriptor `fd` is refused for, with at most `limit`
// bytes taken; `identity`, where given, is set to the file's identity.
FileRefusal RefusalOf(int fd, std::uint64_t limit, FileIdentity* identity = nullptr);

// The reason to give for a refusal: a folder as the system words it,
// "not a regular file", `too_large`, or the system's reason for kUnknown
// (from errno).
std::string RefusalReason(FileRefusal refusal, const std::string& too_large);

// Reads the file `name` whole into `bytes`, opened as OpenToRead opens it
// and taken as RefusalOf takes it; a file that grows past `limit` while it
// is read is refused as one that was larger from the start. False when it
// is not read: `refusal` set to why it was refused, or kUnknown with
// `problem` the system's reason where it could not be opened or read.
// Memory that cannot be had is thrown (std::bad_alloc), the file closed.
bool ReadWholeFile(const std::string& name, std::uint64_t limit, std::string& bytes, FileRefusal& refusal,
                   std::string& problem);

// The same for at most the first `most` bytes of the file, which may be
// larger: no size is refused.
bool ReadFileStart(const std::string& name, std::uint64_t most, std::string& bytes, FileRefusal& refusal,
                   std::string& problem);

enum class LockResult {
  kLocked,  // the exclusive lock is held by this descriptor's file
  kHeld,    // another open file of it holds a lock
  kFailed,  // the lock could not be asked for (errno tells why)
};

class FileSystem {
 public:
  // Opens a file for reading bytes; nullptr when it cannot be opened or is
  // no file to read (a folder).
  virtual std::FILE* OpenForReading(const NativeName& name);

  // Opens a file for reading bytes once more, as OpenForReading; a FIFO is
  // opened without waiting for a writer and then waited on for at most
  // `wait_ms` milliseconds to give bytes (or end), so that a source that is
  // not written a second time cannot hold the run. nullptr when it cannot
  // be opened, with errno ETIMEDOUT when the wait ran out.
  virtual std::FILE* OpenAgainForReading(const NativeName& name, int wait_ms);

  // Opens a file for writing without emptying it, creating it when there is
  // none (then `created` is set); -1 on failure.
  virtual int OpenForWriting(const NativeName& name, bool& created);

  virtual bool Identify(int fd, FileIdentity& identity);
  virtual bool IdentifyByName(const NativeName& name, FileIdentity& identity);

  // Asks for an exclusive lock of the whole file without waiting.
  virtual LockResult Lock(int fd);

  // Cuts the file to `size` bytes.
  virtual bool Truncate(int fd, std::uint64_t size);

  // Writes all `count` bytes, as many writes as it takes; false at the
  // first that fails. `written` counts the bytes that went out.
  virtual bool Write(int fd, const unsigned char* bytes, std::size_t count, std::size_t& written);

  // A second descriptor of the same open file (the lock goes with it);
  // -1 on failure.
  virtual int Duplicate(int fd);

  virtual bool Close(int fd);
  virtual bool Remove(const NativeName& name);

 protected:
  ~FileSystem() = default;
};

// The platform's own operations.
FileSystem& PlatformFiles();

// The descriptor under an open stream.
int DescriptorOf(std::FILE* file);

}  // namespace helpc
