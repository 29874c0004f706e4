#include "driver/files.h"

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace helpc {

namespace {

bool ValidName(const std::string& name) { return name.find('\0') == std::string::npos; }

}  // namespace

std::FILE* OpenForReading(const std::string& name) {
  if (!ValidName(name)) return nullptr;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return nullptr;
#ifndef _WIN32
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
#endif
  return f;
}

std::FILE* CreateForWriting(const std::string& name) {
  if (!ValidName(name)) return nullptr;
  return std::fopen(name.c_str(), "wb");
}

#ifdef _WIN32

bool IsSameFile(std::FILE* open, const std::string& name) {
  if (!ValidName(name)) return false;
  HANDLE other = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  const HANDLE mine = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open)));
  const bool same = GetFileInformationByHandle(mine, &a) && GetFileInformationByHandle(other, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(other);
  return same;
}

#else

bool IsSameFile(std::FILE* open, const std::string& name) {
  if (!ValidName(name)) return false;
  struct stat a, b;
  if (fstat(fileno(open), &a) != 0 || stat(name.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

#endif

}  // namespace helpc
