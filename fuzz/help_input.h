// The help file a help-file target works on. Most byte strings are no help
// file at all, and a target fed only those tests the reader's refusals; so
// an input that begins with a backslash (as help sources do: "\area",
// "\section", "\*") is taken as a help source, compiled by helpc in the
// target's private folder, and the target works on the help file helpc
// wrote, which is sound. Every other input is taken as a help file as it
// stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run.h"
#include "ground/sinks.h"
#include "temp_folder.h"

namespace helpc::fuzz {

struct HelpInput {
  std::vector<unsigned char> Bytes;  // the help file
  bool Compiled = false;             // written by helpc from the input
  bool Usable = true;                // false: a source that did not compile
};

inline std::vector<unsigned char> ReadFileBytes(const std::string& name) {
  std::vector<unsigned char> bytes;
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (in == nullptr) std::abort();
  unsigned char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) != 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(in);
  return bytes;
}

inline HelpInput HelpInputOf(const std::uint8_t* data, std::size_t size) {
  HelpInput input;
  if (size == 0 || data[0] != '\\') {
    input.Bytes.assign(data, data + size);
    return input;
  }
  const CompileFolder& f = PrivateCompileFolder();
  f.WriteSource(data, size);
  StringSink diagnostics, errors;
  input.Compiled = true;
  input.Usable = RunHelpc({f.Source, f.Help}, diagnostics, errors) == kExitClean;
  if (input.Usable) input.Bytes = ReadFileBytes(f.Help);
  return input;
}

}  // namespace helpc::fuzz
