/*
 * Tells a caller that asks again and again whether one file has changed, by comparing a fresh
 * stamp of it with the last one reported. Folder events only cut the wait short; the stamps alone
 * decide. Changed updates the stamp, so one change is reported once.
 */
#include "source_watch.h"

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace helpc::tool {

// Look reads File, which is therefore declared before Last. The stamp is taken before the watch
// begins, so a change in between is found by the first Changed.
SourceWatch::SourceWatch(const std::string& file) : File(file), Last(Look()) {
#ifdef __linux__
  const std::size_t slash = file.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (Notify >= 0 &&
      inotify_add_watch(Notify, folder.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                                    IN_ATTRIB) < 0) {
    close(Notify);
    Notify = -1;
  }
#endif
}

SourceWatch::~SourceWatch() {
#ifdef __linux__
  if (Notify >= 0) close(Notify);
#endif
}

SourceWatch::Stamp SourceWatch::Look() const {
  Stamp s;
  struct stat st {};
  // A file that is missing gives the empty stamp, so deletion and return both count as changes.
  if (stat(File.c_str(), &st) != 0) return s;
  s.Exists = true;
  s.Identity = IdentityOf(st);
#ifdef __linux__
  s.Seconds = st.st_mtim.tv_sec;
  s.Nanoseconds = st.st_mtim.tv_nsec;
#else
  s.Seconds = static_cast<std::int64_t>(st.st_mtime);
#endif
  return s;
}

bool SourceWatch::Changed(std::chrono::milliseconds most) {
  const Stamp now = Look();
  if (now != Last) {
    Last = now;
    return true;
  }
#ifdef __linux__
  if (Notify >= 0) {
    pollfd p{Notify, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(most.count())) > 0) {
      // Whatever happened in the folder: the stamp tells whether it was
      // this file.
      char events[4096];
      // The descriptor does not block, so the loop ends when the queue is empty; events left in it
      // would wake the next poll at once.
      while (read(Notify, events, sizeof events) > 0) {
      }
    }
  } else {
    std::this_thread::sleep_for(std::min(most, std::chrono::milliseconds(250)));
  }
#else
  std::this_thread::sleep_for(std::min(most, std::chrono::milliseconds(250)));
#endif
  Stamp after = Look();
  if (after == Last) return false;
  // A save may take more than one write: the file is taken once it has
  // stayed as it is for a moment.
  for (int i = 0; i < 20; ++i) {
    // At most 20 rounds of 30 ms, so this may add some 600 ms to `most`.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const Stamp settled = Look();
    if (settled == after) break;
    after = settled;
  }
  Last = after;
  return true;
}

}  // namespace helpc::tool
