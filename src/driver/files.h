// The file operations of the run driver, over the platform's own calls.
#pragma once

#include <cstdio>
#include <string>

namespace helpc {

// Opens a file for reading bytes; nullptr when it cannot be opened or is
// no file to read (a folder).
std::FILE* OpenForReading(const std::string& name);

// Creates the file empty (an existing file of that name is emptied);
// nullptr on failure.
std::FILE* CreateForWriting(const std::string& name);

// True when a file of that name exists and is the very file that is open as
// `open` (another name or link for it included).
bool IsSameFile(std::FILE* open, const std::string& name);

}  // namespace helpc
