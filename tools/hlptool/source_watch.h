// Notices when a file is saved: its size, time of change or identity
// differ from what they were. inotify on the file's folder tells of a
// change at once where the system has it (an editor that saves by renaming
// a new file over the old one included); elsewhere the file is looked at a
// few times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "ground/file_system.h"

namespace helpc::tool {

class SourceWatch {
 public:
  explicit SourceWatch(const std::string& file);
  ~SourceWatch();
  SourceWatch(const SourceWatch&) = delete;
  SourceWatch& operator=(const SourceWatch&) = delete;

  // Waits at most `most` for the file to change; true when it has changed
  // since the last call (or since the watch began).
  bool Changed(std::chrono::milliseconds most);

 private:
  struct Stamp {
    bool Exists = false;
    FileIdentity Identity;  // the file's, and its size
    std::int64_t Seconds = 0, Nanoseconds = 0;
    bool operator==(const Stamp& o) const {
      return Exists == o.Exists && (!Exists || SameFile(Identity, o.Identity)) && Identity.Size == o.Identity.Size &&
             Seconds == o.Seconds && Nanoseconds == o.Nanoseconds;
    }
  };
  Stamp Look() const;

  std::string File;
  Stamp Last;
  int Notify = -1;  // the inotify descriptor, or -1 when the file is looked at in turns
};

}  // namespace helpc::tool
