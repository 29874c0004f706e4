/*
 * Opens, identifies, locks, writes and reads files by descriptor, once over the Windows calls and
 * once over the POSIX ones, with the shared reading code at the end. Failed system calls leave
 * their reason in errno, which is why Windows error codes are translated and errno is kept across
 * clean-up calls. Opening for writing never empties a file; cutting it is a separate Truncate.
 * Whole-file reads go from OpenToRead through RefusalOf, which judges the open descriptor, to a
 * ReadSome loop that applies the limit again to the bytes that really arrive.
 */
#include "ground/file_system.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace helpc {

namespace {

// The system calls take the name up to its first NUL, so a name with one inside would reach a
// different file.
bool ValidName(const NativeName& name) { return name.find(NativeName::value_type{0}) == NativeName::npos; }

class PlatformFileSystem final : public FileSystem {};

#ifdef _WIN32

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The reason of a failed system call, as errno tells it.
void SetErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_INVALID_HANDLE: errno = EBADF; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    default: errno = EIO; break;
  }
}

bool IdentifyHandle(HANDLE h, FileIdentity& identity) {
  identity = FileIdentity{};
  // _get_osfhandle gives this value for a descriptor that is not open.
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  // Only a file on disk has an identity; a device, a pipe or the console is
  // no file that a run could harm.
  if (GetFileType(h) != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    SetErrnoFrom(GetLastError());
    return false;
  }
  identity.Device = info.dwVolumeSerialNumber;
  // The two halves make one 64-bit number: high 1 and low 2 give 4294967298.
  identity.Number = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.Regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  identity.Size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return true;
}

#endif

}  // namespace

#ifdef _WIN32

// IdentifyHandle leaves devices and pipes at the default identity, whose Device and Number would
// match each other; hence both must be regular files.
bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.Regular && b.Regular && a.Device == b.Device && a.Number == b.Number;
}

std::FILE* FileSystem::OpenForReading(const NativeName& name) {
  if (!ValidName(name)) return nullptr;
  return _wfopen(name.c_str(), L"rb");
}

int FileSystem::OpenForWriting(const NativeName& name, bool& created) {
  created = false;
  if (!ValidName(name)) {
    errno = ENOENT;
    return -1;
  }
  // There is no _O_TRUNC, so an existing file keeps its bytes until Truncate is called.
  constexpr int kMode = _O_WRONLY | _O_BINARY | _O_NOINHERIT;
  int fd = -1;
  // _O_EXCL makes the open fail when the name exists, so `created` is true only if this very call
  // made the file.
  if (_wsopen_s(&fd, name.c_str(), kMode | _O_CREAT | _O_EXCL, _SH_DENYNO, _S_IREAD | _S_IWRITE) == 0) {
    created = true;
    return fd;
  }
  if (errno != EEXIST) return -1;
  if (_wsopen_s(&fd, name.c_str(), kMode | _O_CREAT, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) return -1;
  return fd;
}

bool FileSystem::Identify(int fd, FileIdentity& identity) { return IdentifyHandle(HandleOf(fd), identity); }

bool FileSystem::IdentifyByName(const NativeName& name, FileIdentity& identity) {
  identity = FileIdentity{};
  if (!ValidName(name)) return false;
  // Access 0 asks for the file's attributes alone, and the full sharing flags keep this handle
  // from getting in the way of other users of the file. Without FILE_FLAG_BACKUP_SEMANTICS a
  // directory could not be opened.
  HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrnoFrom(GetLastError());
    return false;
  }
  const bool known = IdentifyHandle(h, identity);
  CloseHandle(h);
  return known;
}

LockResult FileSystem::Lock(int fd) {
  const HANDLE h = HandleOf(fd);
  if (GetFileType(h) != FILE_TYPE_DISK) return LockResult::kLocked;  // nothing on disk to guard
  OVERLAPPED at = {};
  // Offset 0 with the largest length covers the whole file, whatever it grows to.
  // LOCKFILE_FAIL_IMMEDIATELY returns at once when someone else holds the lock, which is reported
  // as kHeld and not as a failure.
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    return LockResult::kLocked;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockResult::kHeld;
  SetErrnoFrom(error);
  return LockResult::kFailed;
}

bool FileSystem::Truncate(int fd, std::uint64_t size) {
  // _chsize_s returns its error code, which is passed on through errno as in the other methods.
  const errno_t e = _chsize_s(fd, static_cast<long long>(size));
  if (e != 0) errno = e;
  return e == 0;
}

bool FileSystem::Write(int fd, const unsigned char* bytes, std::size_t count, std::size_t& written) {
  written = 0;
  while (written < count) {
    const std::size_t left = count - written;
    // _write returns an int, so a chunk is at most 1 GiB; 2.5 GiB go out in at least three calls.
    const unsigned chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
    const int n = _write(fd, bytes + written, chunk);
    if (n <= 0) {
      // A write of nothing would repeat forever, so it ends the loop as a full disk. `written`
      // then still tells how many bytes went out before.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

int FileSystem::Duplicate(int fd) { return _dup(fd); }

bool FileSystem::Close(int fd) { return _close(fd) == 0; }

bool FileSystem::Remove(const NativeName& name) { return _wremove(name.c_str()) == 0; }

int DescriptorOf(std::FILE* file) { return _fileno(file); }

std::FILE* FileSystem::OpenAgainForReading(const NativeName& name, int) { return OpenForReading(name); }

int OpenToRead(const std::string& name) {
  // The first call only counts the wide characters, the second converts. A count of 0 for a name
  // that is not empty means that the conversion failed.
  const int n = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
  if ((n == 0 && !name.empty()) || !ValidName(wide)) {
    errno = ENOENT;
    return -1;
  }
  return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

FileRefusal RefusalOf(int fd, std::uint64_t limit, FileIdentity* identity) {
  struct _stati64 st;
  if (_fstati64(fd, &st) != 0) return FileRefusal::kUnknown;
  if (identity != nullptr && !IdentifyHandle(HandleOf(fd), *identity)) return FileRefusal::kUnknown;
  if ((st.st_mode & _S_IFMT) == _S_IFDIR) return FileRefusal::kFolder;
  if ((st.st_mode & _S_IFMT) != _S_IFREG) return FileRefusal::kNotRegular;
  return static_cast<std::uint64_t>(st.st_size) > limit ? FileRefusal::kTooLarge : FileRefusal::kNone;
}

namespace {

long ReadSome(int fd, char* into, std::size_t most) {
  return _read(fd, into, static_cast<unsigned>(most < (1u << 30) ? most : (1u << 30)));
}

int CloseDescriptor(int fd) { return _close(fd); }

}  // namespace

#else

// Device and inode number together name one file, so two hard links compare as the same, and so do
// two names of one FIFO.
bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.Device == b.Device && a.Number == b.Number; }

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), S_ISREG(st.st_mode),
          st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0};
}

int OpenToRead(const std::string& name) {
  if (!ValidName(name)) {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, so that RefusalOf gets to
  // refuse it; O_NOCTTY keeps a terminal from becoming the process's controlling one.
  return open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

FileRefusal RefusalOf(int fd, std::uint64_t limit, FileIdentity* identity) {
  struct stat st;
  if (fstat(fd, &st) != 0) return FileRefusal::kUnknown;
  // Filled before the refusals, so a caller learns the identity of a refused folder too.
  if (identity != nullptr) *identity = IdentityOf(st);
  if (S_ISDIR(st.st_mode)) return FileRefusal::kFolder;
  if (!S_ISREG(st.st_mode)) return FileRefusal::kNotRegular;
  // A file of exactly `limit` bytes is accepted: with limit 100, size 100 passes and 101 is too
  // large.
  return static_cast<std::uint64_t>(st.st_size) > limit ? FileRefusal::kTooLarge : FileRefusal::kNone;
}

namespace {

long ReadSome(int fd, char* into, std::size_t most) {
  ssize_t got;
  while ((got = read(fd, into, most)) < 0 && errno == EINTR) {
  }
  return static_cast<long>(got);
}

int CloseDescriptor(int fd) { return close(fd); }

}  // namespace

std::FILE* FileSystem::OpenForReading(const NativeName& name) {
  if (!ValidName(name)) return nullptr;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return nullptr;
  struct stat st;
  // On POSIX systems fopen can open a directory for reading and only the reads fail, so
  // directories are turned away here.
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

int FileSystem::OpenForWriting(const NativeName& name, bool& created) {
  created = false;
  if (!ValidName(name)) {
    errno = ENOENT;
    return -1;
  }
  // As O_EXCL fails on an existing name, success proves that this call made the file. Only EEXIST
  // leads to the second open, which has no O_TRUNC and so leaves the contents alone.
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  if (errno != EEXIST) return -1;
  return open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

bool FileSystem::Identify(int fd, FileIdentity& identity) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

bool FileSystem::IdentifyByName(const NativeName& name, FileIdentity& identity) {
  struct stat st;
  if (!ValidName(name) || stat(name.c_str(), &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

LockResult FileSystem::Lock(int fd) {
  int r;
  // The lock belongs to the open file, not to the descriptor number: a descriptor from Duplicate
  // shares it, and it lasts until the last of them is closed or it is released.
  while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r == 0) return LockResult::kLocked;
  return errno == EWOULDBLOCK ? LockResult::kHeld : LockResult::kFailed;
}

bool FileSystem::Truncate(int fd, std::uint64_t size) {
  int r;
  while ((r = ftruncate(fd, static_cast<off_t>(size))) != 0 && errno == EINTR) {
  }
  return r == 0;
}

bool FileSystem::Write(int fd, const unsigned char* bytes, std::size_t count, std::size_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t n = write(fd, bytes + written, count - written);
    // A signal before any byte was written is no failure; the same rest is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Plain dup would clear the close-on-exec flag, and a started program would inherit the
// descriptor.
int FileSystem::Duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool FileSystem::Close(int fd) { return close(fd) == 0; }

bool FileSystem::Remove(const NativeName& name) { return unlink(name.c_str()) == 0; }

int DescriptorOf(std::FILE* file) { return fileno(file); }

std::FILE* FileSystem::OpenAgainForReading(const NativeName& name, int wait_ms) {
  struct stat named;
  // Only a FIFO needs the timed wait below, since a plain open of one blocks until a writer comes.
  if (!ValidName(name) || stat(name.c_str(), &named) != 0 || !S_ISFIFO(named.st_mode)) return OpenForReading(name);
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // Checked again on the descriptor, because the name may have come to mean another file since the
  // stat.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // close may change errno, so the reason is kept across it, here and in the exits below.
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  if (S_ISFIFO(st.st_mode)) {
    struct pollfd p = {fd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&p, 1, wait_ms);
    } while (ready < 0 && errno == EINTR);
    // poll returns 0 when the time ran out and sets no errno, so ETIMEDOUT is supplied as the
    // reason.
    if (ready <= 0) {
      const int error = ready == 0 ? ETIMEDOUT : errno;
      close(fd);
      errno = error;
      return nullptr;
    }
  }
  // Back to blocking mode: otherwise a stdio read that finds the FIFO empty for a moment would
  // fail with EAGAIN instead of waiting. Once fdopen succeeds, the stream owns the descriptor and
  // fclose closes it.
  const int flags = fcntl(fd, F_GETFL);
  std::FILE* f = flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : fdopen(fd, "rb");
  if (f == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return f;
}

#endif

std::string RefusalReason(FileRefusal refusal, const std::string& too_large) {
  switch (refusal) {
    case FileRefusal::kNone: return {};
    // Reads errno as it stands now, so for kUnknown this must be called before anything else can
    // change it.
    case FileRefusal::kUnknown: return std::strerror(errno);
    case FileRefusal::kFolder: return std::strerror(EISDIR);
    case FileRefusal::kNotRegular: return "not a regular file";
    case FileRefusal::kTooLarge: return too_large;
  }
  return {};
}

namespace {

// Reads the file `name` as ReadWholeFile does, or, with `start`, its first
// `limit` bytes alone.
bool ReadFileBytes(const std::string& name, std::uint64_t limit, bool start, std::string& bytes, FileRefusal& refusal,
                   std::string& problem) {
  bytes.clear();
  refusal = FileRefusal::kUnknown;
  const int fd = OpenToRead(name);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  // Closed however the read ends, memory that cannot be had (thrown) too.
  struct Closer {
    int Fd;
    ~Closer() { CloseDescriptor(Fd); }
  } closer{fd};
  FileIdentity identity;
  // With `start` a long file is no reason to refuse, so the size limit is lifted here and the loop
  // below does the cutting.
  refusal = RefusalOf(fd, start ? UINT64_MAX : limit, &identity);
  long got = 0;
  if (refusal == FileRefusal::kNone) {
    // The size is only a hint for the memory; the loop trusts the bytes it gets, as the file may
    // grow or shrink meanwhile.
    bytes.reserve(static_cast<std::size_t>(identity.Size < limit ? identity.Size : limit));
    char block[65536];
    // A whole read goes on at exactly `limit` bytes until the end of the file shows that nothing
    // follows; a read of the start stops there.
    while ((!start || bytes.size() < limit) && (got = ReadSome(fd, block, sizeof block)) > 0) {
      // `bytes` never exceeds `limit`, so the subtraction cannot wrap. With limit 100000 and full
      // blocks, the second block finds room for 34464 bytes: a read of the start keeps just these,
      // a whole read is refused as too large.
      if (static_cast<std::uint64_t>(got) > limit - bytes.size()) {
        if (!start) {
          refusal = FileRefusal::kTooLarge;
          break;
        }
        got = static_cast<long>(limit - bytes.size());
      }
      bytes.append(block, static_cast<std::size_t>(got));
    }
    if (got < 0) refusal = FileRefusal::kUnknown;
  }
  // `problem` is set for system errors alone; for the other refusals the caller has `refusal` to
  // go by.
  if (refusal == FileRefusal::kUnknown) problem = std::strerror(errno);
  if (refusal == FileRefusal::kNone) return true;
  // A failed read hands back no partial contents.
  bytes.clear();
  return false;
}

}  // namespace

bool ReadWholeFile(const std::string& name, std::uint64_t limit, std::string& bytes, FileRefusal& refusal,
                   std::string& problem) {
  return ReadFileBytes(name, limit, false, bytes, refusal, problem);
}

bool ReadFileStart(const std::string& name, std::uint64_t most, std::string& bytes, FileRefusal& refusal,
                   std::string& problem) {
  return ReadFileBytes(name, most, true, bytes, refusal, problem);
}

FileSystem& PlatformFiles() {
  // Made on the first call and shared by all callers from then on; the language makes that first
  // construction happen once even when threads race for it.
  static PlatformFileSystem files;
  return files;
}

}  // namespace helpc
