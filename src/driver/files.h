// The names of the two files as the run derives them from its parameters.
// A name is kept in the platform's own form (its bytes; on Windows the
// UTF-16 characters of the wide command line, so that a name with
// characters outside the ANSI code page opens the file it names) and is
// shown in diagnostics as bytes (on Windows: in the ANSI code page, as the
// platform's byte interfaces have them). Like every text of the run a name
// keeps its first 255 characters.
#pragma once

#include <string>
#include <string_view>

#include "ground/file_system.h"
#include "ground/text.h"

namespace helpc {

// The name cut to 255 characters.
NativeName NameText(NativeName name);

// The name with `suffix` appended, cut to 255 characters.
NativeName WithSuffix(NativeName name, std::string_view suffix);

// True when the name holds a "." anywhere.
bool HasDot(const NativeName& name);

// The characters before the first "." (all of them when there is none).
NativeName BeforeFirstDot(const NativeName& name);

// The name's bytes as diagnostics show them.
std::string ShownName(const NativeName& name);

}  // namespace helpc
