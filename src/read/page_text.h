// A page of the display model as text, as `hlptool view` prints it.
#pragma once

#include <string>

#include "read/page.h"

namespace helpc::read {

// How the text of a page carries its colours.
enum class TextColours {
  kNone,       // plain text; links between their brackets, < > or [ ]
  kAnsi16,     // ANSI escapes, the nearest of the 16 ANSI colours
  kTrueColour  // ANSI escapes with the palette's 24-bit colours
};

// A page as text: its title on the first line, then its lines, each ended
// by LF. Nothing in it is a control byte but LF and, with colours, the ESC
// of the colour escapes.
std::string PageText(const Page& page, TextColours colours);

}  // namespace helpc::read
