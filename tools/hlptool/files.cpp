#include "files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "exit_status.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>  // renameat2 and RENAME_EXCHANGE, where glibc has them
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace helpc::tool {

namespace fs = std::filesystem;

std::filesystem::path PathOf(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::path(name);
#endif
}

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Whether a read of the input failed (it changed, or could not be read)
// since it was opened: what was made of it then is not made of the file
// as it was, and replaces nothing.
bool ReadBroken(const InputFile& input) { return input.Contents && !input.Contents->Source->Problem().empty(); }

std::string NotReadWhole(const InputFile& input) { return input.Name + " was not read whole"; }

FileFailure Failure(int status, std::string message) { return {status, std::move(message)}; }

// The identity of an open stream.
std::optional<FileIdentity> StreamIdentity(std::FILE* f, std::string& problem) {
  FileIdentity identity;
  if (!PlatformFiles().Identify(DescriptorOf(f), identity)) {
    problem = Reason(errno);
    return std::nullopt;
  }
  return identity;
}

#ifndef _WIN32

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What is written to a descriptor as it comes; the first failure's errno
// is kept, and what comes after it is dropped.
class DescriptorSink final : public OutputSink {
 public:
  explicit DescriptorSink(int fd) : Fd(fd) {}
  void Write(std::string_view bytes) override {
    if (Error == 0 && !WriteAll(Fd, bytes)) Error = errno != 0 ? errno : EIO;
  }
  int Error = 0;

 private:
  int Fd;
};

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Creates a file of a fresh name "." NAME ".tmp" N in the folder `dir`,
// without following a link; returns its descriptor, or -1 with errno set.
int CreateTemporary(int dir, const std::string& name, std::string& temporary) {
  for (int n = 0; n < 1000; ++n) {
    // The name's head keeps the temporary within the longest name a folder takes.
    // Built up in steps: gcc 12 warns wrongly about "." + std::string.
    temporary.assign(1, '.');
    temporary.append(name, 0, 200);
    temporary += ".tmp" + std::to_string(getpid()) + "-" + std::to_string(n);
    const int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The old files of a folder that a run replaced, removed on a thread of
// their own while the run writes on: freeing a file's blocks and pages
// takes longer than writing a new one. All are removed when it is
// destroyed; without the thread, each at once.
class OldFiles {
 public:
  explicit OldFiles(int dir) : Dir(dir) {
    try {
      Worker = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
    }
  }
  OldFiles(const OldFiles&) = delete;
  OldFiles& operator=(const OldFiles&) = delete;
  ~OldFiles() {
    if (!Worker.joinable()) return;
    {
      std::lock_guard lock(M);
      Done = true;
    }
    Wake.notify_one();
    Worker.join();
  }

  void Remove(const std::string& name) {
    if (!Worker.joinable()) {
      unlinkat(Dir, name.c_str(), 0);
      return;
    }
    {
      std::lock_guard lock(M);
      Names.push_back(name);
    }
    Wake.notify_one();
  }

 private:
  void Work() {
    std::unique_lock lock(M);
    for (;;) {
      Wake.wait(lock, [&] { return Done || !Names.empty(); });
      if (Names.empty()) return;
      std::vector<std::string> now;
      now.swap(Names);
      lock.unlock();
      for (const std::string& name : now) unlinkat(Dir, name.c_str(), 0);
      lock.lock();
    }
  }

  int Dir;
  std::mutex M;
  std::condition_variable Wake;
  std::vector<std::string> Names;
  bool Done = false;
  std::thread Worker;
};

// A regular file `name` in `dir` exchanged with the temporary in one step,
// the old file then removed under the temporary's name: true when done.
// A rename that replaces a file makes ext4 write the new file's data out
// at once (so that a crash cannot leave it empty), which made a site
// written over an old one take half as long again; an exchange leaves the
// writing to the page cache and replaces the file as atomically.
bool ExchangeWithOld(int dir, const std::string& temporary, const std::string& name, OldFiles* old) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  struct stat st {};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if (renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0) return false;
  if (old != nullptr) {
    old->Remove(temporary);
  } else {
    unlinkat(dir, temporary.c_str(), 0);
  }
  return true;
#else
  (void)dir;
  (void)temporary;
  (void)name;
  (void)old;
  return false;
#endif
}

// ReplaceEntry's failure where the input was not read whole.
constexpr int kInputBroken = -1;

// Writes `bytes` as the entry `name` of the folder `dir`: into a temporary,
// which then replaces the entry unless `input` was not read whole. Returns
// 0, the errno of the failure or kInputBroken.
int ReplaceEntry(int dir, const std::string& name, const Producer& produce, mode_t mode, const InputFile& input,
                 OldFiles* old = nullptr) {
  std::string temporary;
  const int fd = CreateTemporary(dir, name, temporary);
  if (fd < 0) return errno;
  int error = 0;
  if (fchmod(fd, mode) != 0) {
    error = errno;
  } else {
    DescriptorSink sink(fd);
    produce(sink);
    error = sink.Error;
    if (error == 0 && ReadBroken(input)) error = kInputBroken;
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ExchangeWithOld(dir, temporary, name, old)) return 0;
  if (error == 0 && renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) error = errno;
  if (error != 0) unlinkat(dir, temporary.c_str(), 0);
  return error;
}

#else

// What is written to a descriptor as it comes; the reason of the first
// failure is kept, and what comes after it is dropped.
class DescriptorSink final : public OutputSink {
 public:
  explicit DescriptorSink(int fd) : Fd(fd) {}
  void Write(std::string_view bytes) override {
    for (std::string_view rest = bytes; !rest.empty() && Problem.empty();) {
      const unsigned chunk = static_cast<unsigned>(rest.size() < (1u << 30) ? rest.size() : (1u << 30));
      const int w = _write(Fd, rest.data(), chunk);
      if (w <= 0) Problem = Reason(w < 0 ? errno : EIO);
      if (w > 0) rest.remove_prefix(static_cast<std::size_t>(w));
    }
  }
  std::string Problem;

 private:
  int Fd;
};

// Windows: the same steps through the wide-character file calls; returns
// the reason of a failure, or empty; `broken` tells that the input was not
// read whole (and nothing replaced).
std::string ReplaceEntry(const fs::path& path, const Producer& produce, const InputFile& input, bool& broken) {
  broken = false;
  for (int n = 0; n < 1000; ++n) {
    fs::path temporary = path;
    temporary.replace_filename(L"." + path.filename().wstring().substr(0, 200) + L".tmp" + std::to_wstring(n));
    const int fd = _wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Reason(errno);
    DescriptorSink sink(fd);
    produce(sink);
    std::string problem = sink.Problem;
    broken = problem.empty() && ReadBroken(input);
    if (broken) problem = NotReadWhole(input);
    if (_close(fd) != 0 && problem.empty()) problem = Reason(errno);
    std::error_code ec;
    if (problem.empty()) fs::rename(temporary, path, ec);
    if (problem.empty() && ec) problem = ec.message();
    if (!problem.empty()) fs::remove(temporary, ec);
    return problem;
  }
  return Reason(EEXIST);
}

// The identity of the file at `path`, or nothing when there is none; false
// when what is there cannot be known.
bool EntryIdentity(const fs::path& path, std::optional<FileIdentity>& identity, std::string& problem) {
  std::FILE* f = _wfopen(path.c_str(), L"rb");
  if (f == nullptr) {
    if (errno == ENOENT) return true;
    problem = Reason(errno);
    return false;
  }
  identity = StreamIdentity(f, problem);
  std::fclose(f);
  return identity.has_value();
}

#endif

}  // namespace

std::optional<InputFile> ReadInput(const std::string& name, std::string& problem, bool* refused) {
  const int fd = OpenToRead(name);
#ifdef _WIN32
  std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "rb");
  if (fd >= 0 && f == nullptr) _close(fd);
#else
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (fd >= 0 && f == nullptr) close(fd);
#endif
  if (f == nullptr) {
    problem = Reason(errno);
    return std::nullopt;
  }
  if (const std::optional<std::string> why = RefusedFile(f)) {
    problem = *why;
    if (refused != nullptr) *refused = true;
    std::fclose(f);
    return std::nullopt;
  }
  InputFile input;
  input.Name = name;
  input.Identity = StreamIdentity(f, input.IdentityProblem);
  // The help file is read by its tables from the file opened here.
  input.Contents = OpenHelpContents(f, problem);
  std::fclose(f);
  if (!input.Contents) return std::nullopt;
  return input;
}

std::optional<InputFile> ReadInputOrSay(const std::string& name, OutputSink& err, int& status) {
  std::string problem;
  bool refused = false;
  std::optional<InputFile> input = ReadInput(name, problem, &refused);
  if (!input) err.Write("hlptool: cannot read " + name + ": " + problem + "\n");
  status = refused ? kToolUsage : kToolFaults;
  return input;
}

bool ReadFailed(const std::string& name, const HelpContents& contents, OutputSink& err) {
  const std::string& problem = contents.Source->Problem();
  if (problem.empty()) return false;
  err.Write("hlptool: cannot read " + name + ": " + problem + "\n");
  return true;
}

std::optional<FileFailure> WriteOutputFile(const std::string& name, const Producer& produce, const InputFile& input) {
  const std::string unknown = "cannot tell whether " + name + " is the help file itself: ";
  if (!input.Identity) return Failure(kToolUsage, unknown + input.IdentityProblem + "; nothing is written");
  const std::string cannot = "cannot write " + name + ": ";
#ifdef _WIN32
  const fs::path path = PathOf(name);
  std::optional<FileIdentity> there;
  std::string problem;
  if (!EntryIdentity(path, there, problem)) return Failure(kToolUsage, unknown + problem + "; nothing is written");
  if (there && SameFile(*there, *input.Identity)) return Failure(kToolFaults, name + " is the help file itself");
  bool broken = false;
  if (const std::string problem2 = ReplaceEntry(path, produce, input, broken); !problem2.empty()) {
    if (broken) return Failure(kToolFaults, name + " is left as it was: " + problem2);
    return Failure(kToolFaults, cannot + problem2);
  }
  return std::nullopt;
#else
  // What stands at `name` now, learnt from a descriptor that neither blocks
  // on a FIFO nor changes the file.
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) fd = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) return Failure(kToolUsage, unknown + Reason(errno) + "; nothing is written");
  struct stat st {};
  bool exists = false;
  if (fd >= 0) {
    const int got = fstat(fd, &st);
    const int error = errno;
    close(fd);
    if (got != 0) return Failure(kToolUsage, unknown + Reason(error) + "; nothing is written");
    if (SameFile(IdentityOf(st), *input.Identity)) return Failure(kToolFaults, name + " is the help file itself");
    if (S_ISDIR(st.st_mode)) return Failure(kToolFaults, cannot + Reason(EISDIR));
    exists = true;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO or a device takes the bytes as they come; it is the one it was.
    const int out = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out < 0) return Failure(kToolFaults, cannot + Reason(errno));
    struct stat now {};
    int error = 0;
    if (fstat(out, &now) != 0) {
      error = errno;
    } else if (!SameFile(IdentityOf(now), IdentityOf(st))) {
      error = EAGAIN;
    } else {
      DescriptorSink sink(out);
      produce(sink);
      error = sink.Error;
    }
    if (close(out) != 0 && error == 0) error = errno;
    if (error == EAGAIN) return Failure(kToolUsage, name + " changed while it was written; nothing is written");
    if (error != 0) return Failure(kToolFaults, cannot + Reason(error));
    return std::nullopt;
  }
  // A symbolic link to a file keeps leading there: the file it leads to is
  // the one replaced.
  fs::path path = PathOf(name);
  if (exists) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) path = fs::canonical(path, ec);
    if (ec) return Failure(kToolFaults, cannot + ec.message());
  }
  const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Failure(kToolFaults, cannot + Reason(errno));
  const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
  const int error = ReplaceEntry(dir, path.filename().string(), produce, mode, input);
  close(dir);
  if (error == kInputBroken) return Failure(kToolFaults, name + " is left as it was: " + NotReadWhole(input));
  if (error != 0) return Failure(kToolFaults, cannot + Reason(error));
  return std::nullopt;
#endif
}

std::optional<FileFailure> WriteFilesInto(const std::string& dir, const std::vector<std::string>& names,
                                          const std::function<void(std::size_t, OutputSink&)>& write,
                                          const InputFile& input) {
  std::error_code ec;
  fs::create_directories(PathOf(dir), ec);
  if (ec) return Failure(kToolFaults, "cannot make " + dir + ": " + ec.message());
  const auto shown = [&](const std::string& name) { return (PathOf(dir) / name).string(); };
  const std::string nothing = "; nothing is written";
  if (!input.Identity) {
    return Failure(kToolUsage, "cannot tell whether " + dir + " holds the help file itself: " + input.IdentityProblem +
                                   nothing);
  }
#ifdef _WIN32
  for (const std::string& f : names) {
    const fs::path path = PathOf(dir) / f;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) {
      return Failure(kToolUsage, "cannot tell what " + shown(f) + " is: " + ec.message() + nothing);
    }
    if (status.type() == fs::file_type::not_found) continue;
    if (status.type() != fs::file_type::regular) {
      return Failure(kToolFaults, shown(f) + " is not a regular file of a previous site" + nothing);
    }
    std::optional<FileIdentity> there;
    std::string problem;
    if (!EntryIdentity(path, there, problem)) {
      return Failure(kToolUsage, "cannot tell what " + shown(f) + " is: " + problem + nothing);
    }
    if (there && SameFile(*there, *input.Identity)) return Failure(kToolFaults, shown(f) + " is the help file itself" + nothing);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& f = names[i];
    const Producer page = [&](OutputSink& sink) { write(i, sink); };
    bool broken = false;
    if (const std::string problem = ReplaceEntry(PathOf(dir) / f, page, input, broken); !problem.empty()) {
      if (broken) return Failure(kToolFaults, shown(f) + " and the files after it are left as they were: " + problem);
      return Failure(kToolFaults, "cannot write " + shown(f) + ": " + problem);
    }
  }
  return std::nullopt;
#else
  const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Failure(kToolFaults, "cannot open " + dir + ": " + Reason(errno));
  std::optional<FileFailure> failure;
  // Every entry first: a site is written whole or not at all.
  for (const std::string& f : names) {
    struct stat st {};
    if (fstatat(folder, f.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      failure = Failure(kToolUsage, "cannot tell what " + shown(f) + " is: " + Reason(errno) + nothing);
    } else if (!S_ISREG(st.st_mode)) {
      failure = Failure(kToolFaults, shown(f) + " is not a regular file of a previous site" + nothing);
    } else if (SameFile(IdentityOf(st), *input.Identity)) {
      failure = Failure(kToolFaults, shown(f) + " is the help file itself" + nothing);
    }
    if (failure) break;
  }
  const mode_t mode = NewFileMode();
  {
    OldFiles old(folder);
    for (std::size_t i = 0; !failure && i < names.size(); ++i) {
      const Producer page = [&](OutputSink& sink) { write(i, sink); };
      if (const int error = ReplaceEntry(folder, names[i], page, mode, input, &old); error == kInputBroken) {
        failure = Failure(kToolFaults,
                          shown(names[i]) + " and the files after it are left as they were: " + NotReadWhole(input));
      } else if (error != 0) {
        failure = Failure(kToolFaults, "cannot write " + shown(names[i]) + ": " + Reason(error));
      }
    }
  }
  close(folder);
  return failure;
#endif
}

}  // namespace helpc::tool
