#include "read/byte_source.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "ground/file_system.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace helpc::read {

namespace {

// The reader's words for a file it refuses.
std::optional<std::string> Refusal(FileRefusal refusal) {
  if (refusal == FileRefusal::kNone) return std::nullopt;
  return RefusalReason(refusal, "larger than a help file can be (" + std::to_string(kMaxHelpFileSize) + " bytes)");
}

// A regular file, read with positioned reads.
class FileBytes final : public ByteSource {
 public:
  // The destructor closes the descriptor, so a copy would close it a second time.
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() override;
  static std::unique_ptr<ByteSource> Open(const std::string& name, std::string& problem);
  static std::unique_ptr<ByteSource> Of(std::FILE* file, std::string& problem);
  std::uint64_t Size() const override { return Length; }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override;

 private:
  FileBytes() = default;
  // Takes over `fd`.
  static std::unique_ptr<ByteSource> OfDescriptor(int fd, std::string& problem);
  // Whether the file is still the one opened: the same file, of the same
  // size, not written since. A read is checked after it is made, so that a
  // change while it was made is seen too.
  bool Unchanged() const;
  int Descriptor = -1;
  std::uint64_t Length = 0;
  FileIdentity Identity;
  std::int64_t Written = 0, WrittenNs = 0;  // the time of the last write, in seconds and nanoseconds
};

}  // namespace

bool BorrowedBytes::ReadAt(std::uint64_t offset, std::span<unsigned char> out) const {
  // Subtracting instead of adding offset and size keeps a huge offset from wrapping around. With
  // 10 bytes, offset 8 and size 3 fail because 3 > 2, while an empty read at offset 10 succeeds.
  if (offset > Bytes.size() || out.size() > Bytes.size() - offset) return Fail("read past the end of the bytes");
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!out.empty()) std::memcpy(out.data(), Bytes.data() + offset, out.size());
  return true;
}

#ifdef _WIN32

namespace {

std::string LastError() {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                                 text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return s;
}

}  // namespace

// The file is opened by the C runtime, so that a failure to open it is
// told as on every other platform (strerror), and read through its handle
// with ReadFile at an offset.
std::unique_ptr<ByteSource> FileBytes::Open(const std::string& name, std::string& problem) {
  const int fd = OpenToRead(name);
  if (fd < 0) {
    problem = std::strerror(errno);
    return nullptr;
  }
  return OfDescriptor(fd, problem);
}

std::unique_ptr<ByteSource> FileBytes::Of(std::FILE* file, std::string& problem) {
  // Works on a duplicate, so closing it leaves the caller's stream open.
  const int fd = _dup(_fileno(file));
  if (fd < 0) {
    problem = std::strerror(errno);
    return nullptr;
  }
  return OfDescriptor(fd, problem);
}

std::unique_ptr<ByteSource> FileBytes::OfDescriptor(int fd, std::string& problem) {
  struct _stati64 st {};
  const FileRefusal refusal = RefusalOf(fd, kMaxHelpFileSize);
  if (refusal == FileRefusal::kNone && _fstati64(fd, &st) != 0) {
    problem = std::strerror(errno);
    _close(fd);
    return nullptr;
  }
  if (const std::optional<std::string> refused = Refusal(refusal)) {
    problem = *refused;
    _close(fd);
    return nullptr;
  }
  std::unique_ptr<FileBytes> f(new FileBytes);
  f->Descriptor = fd;
  f->Length = static_cast<std::uint64_t>(st.st_size);
  f->Written = static_cast<std::int64_t>(st.st_mtime);
  return std::unique_ptr<ByteSource>(std::move(f));
}

FileBytes::~FileBytes() {
  if (Descriptor >= 0) _close(Descriptor);
}

// Windows gives the time of the last write in seconds alone.
bool FileBytes::Unchanged() const {
  struct _stati64 st;
  if (_fstati64(Descriptor, &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_size) == Length && static_cast<std::int64_t>(st.st_mtime) == Written;
}

bool FileBytes::ReadAt(std::uint64_t offset, std::span<unsigned char> out) const {
  if (Changed()) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const std::size_t left = out.size() - done;
    const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(handle, out.data() + done, want, &got, &where)) return Fail(LastError());
    if (got == 0) return FailChanged();  // shorter than when it was opened
    done += got;
  }
  return Unchanged() || FailChanged();
}

#else

std::unique_ptr<ByteSource> FileBytes::Open(const std::string& name, std::string& problem) {
  // Without waiting: opening a FIFO that has no writer would block.
  const int fd = OpenToRead(name);
  if (fd < 0) {
    problem = std::strerror(errno);
    return nullptr;
  }
  return OfDescriptor(fd, problem);
}

std::unique_ptr<ByteSource> FileBytes::Of(std::FILE* file, std::string& problem) {
  // As on Windows, a duplicate is taken so that the caller keeps its own stream; this one is also
  // closed on exec.
  const int fd = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    problem = std::strerror(errno);
    return nullptr;
  }
  return OfDescriptor(fd, problem);
}

std::unique_ptr<ByteSource> FileBytes::OfDescriptor(int fd, std::string& problem) {
  struct stat st {};
  const FileRefusal refusal = RefusalOf(fd, kMaxHelpFileSize);
  if (refusal == FileRefusal::kNone && ::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (const std::optional<std::string> refused = Refusal(refusal)) {
    problem = *refused;
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<FileBytes> f(new FileBytes);
  f->Descriptor = fd;
  f->Length = static_cast<std::uint64_t>(st.st_size);
  f->Identity = IdentityOf(st);
  f->Written = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  f->WrittenNs = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return std::unique_ptr<ByteSource>(std::move(f));
}

FileBytes::~FileBytes() {
  if (Descriptor >= 0) ::close(Descriptor);
}

bool FileBytes::Unchanged() const {
  struct stat st;
  if (::fstat(Descriptor, &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_size) == Length && SameFile(IdentityOf(st), Identity) &&
         st.st_mtim.tv_sec == Written && st.st_mtim.tv_nsec == WrittenNs;
}

bool FileBytes::ReadAt(std::uint64_t offset, std::span<unsigned char> out) const {
  if (Changed()) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(Descriptor, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(std::strerror(errno));
    }
    if (got == 0) return FailChanged();  // shorter than when it was opened
    done += static_cast<std::size_t>(got);
  }
  return Unchanged() || FailChanged();
}

#endif

std::optional<std::string> RefusedFile(std::FILE* file) {
#ifdef _WIN32
  return Refusal(RefusalOf(_fileno(file), kMaxHelpFileSize));
#else
  return Refusal(RefusalOf(::fileno(file), kMaxHelpFileSize));
#endif
}

std::unique_ptr<ByteSource> OpenFileBytes(const std::string& name, std::string& problem) {
  return FileBytes::Open(name, problem);
}

std::unique_ptr<ByteSource> OpenFileBytes(std::FILE* file, std::string& problem) {
  return FileBytes::Of(file, problem);
}

}  // namespace helpc::read
