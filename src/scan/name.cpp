/*
 * Reads a name out of the current source line, resolving its escapes, squeezing its blanks and
 * raising its letters, and in the other direction spells given characters as source text for a
 * name. The ScanName overloads share one template loop, CollectName, which moves the caller's
 * 1-based column p along s.CurrentLine and tells an events object what each stretch of the line
 * was. In pass 2 that loop also edits the line itself. EncodeNameChars touches no scan state: it
 * works out costs from right to left, then walks from left to right and writes the cheapest choice
 * at each place.
 */
#include "scan/name.h"

#include <vector>

#include "ground/diagnostics.h"
#include "scan/arguments.h"

namespace helpc {

namespace {

// Runs once per name, when collecting is over. The loop lets at most one plain blank end a name,
// so one Pop is enough for those.
void Finish(Text& name) {
  if (!name.Empty() && name.Last() == ' ') name.Pop();
  for (int i = 0; i < name.Count; ++i) {
    const unsigned char ch = name.Chars[i];
    // The unsigned difference wraps for characters below 'a', so one comparison tests both ends of
    // the range: 'b' gives 1 and becomes 'B', while '0' gives a huge number and stays.
    name.Chars[i] = static_cast<unsigned char>(ch - (static_cast<unsigned>(ch - 'a') < 26u ? 'a' - 'A' : 0));
  }
}

// Which characters end a run of plain characters in a name, for each of the
// closing characters: the backslash, blank, tab and the closing character.
struct RunStops {
  // The first index is the closing character's row, the second the character. A row must stop only
  // at characters that CollectName handles in a branch of its own; any other stop would give an
  // empty run there, and p would never move on.
  bool Stop[3][256];
  constexpr RunStops() : Stop() {
    const unsigned char closings[3] = {0, '>', ']'};
    const unsigned char always[3] = {'\\', ' ', '\t'};
    for (int k = 0; k < 3; ++k) {
      for (const unsigned char ch : always) Stop[k][ch] = true;
      Stop[k][closings[k]] = true;
    }
  }
};
constexpr RunStops kRunStops;

// Expects 0, '>' or ']'. Any other value gets the row of ']', and a run would then pass over the
// real closing character.
const bool* StopsFor(unsigned char closing) {
  return kRunStops.Stop[closing == 0 ? 0 : closing == '>' ? 1 : 2];
}

// The compiler's scans tell nobody what they meet.
struct NoNameEvents {
  // The two numbers are columns, the second one past the end: a single blank at column 4 is told
  // as 4, 5.
  void Plain(int, int) {}
  void Escaped(int, unsigned char) {}
  void Attribute(int, int, int, int) {}
  void CodeList(int, int, const Text&) {}
  void Target(int) {}
  void Uncollected(int, int) {}
};

// Collects the name into `name` (which starts empty); see ScanName.
template <class Events>
void CollectName(ScanState& s, int& p, unsigned char closing, bool definition, int& identifier, Text& name,
                 Events& events) {
  Text& line = s.CurrentLine;
  const bool* stops = StopsFor(closing);
  bool found = false;
  while (p <= line.Length() && !found) {
    unsigned char ch = line.At(p);
    if (ch == '\\') {
      const int escape = p++;
      if (p > line.Length()) break;  // a line cut at 255 may end in a backslash
      ch = line.At(p);
      switch (ch) {
        case '\\':
        case '>':
        case ']':
          name.Push(ch);
          events.Escaped(escape, ch);
          ++p;
          break;
        case '(': {
          int foreground, background;
          ScanAttribute(s, p, foreground, background);
          events.Attribute(escape, p, foreground, background);
          break;
        }
        case '{': {
          // The codes are appended as they come, so blanks given by code are not squeezed as typed
          // ones are.
          const Text chars = ScanCodeList(s, p);
          name.Append(chars);
          events.CodeList(escape, p, chars);
          break;
        }
        case '\'':
          if (!definition) ReportError(s, DiagnosticId::kIdentifierOutsideHeading, p);
          ++p;
          ScanSectionIdentifier(s, p, identifier);
          events.Uncollected(escape, p);
          break;
        case '=':
          if (definition) ReportError(s, DiagnosticId::kTargetInHeading, p);
          events.Target(escape);
          ++p;
          // In other passes the loop just goes on after the equals sign, so Foo\=Bar gives FOOBAR
          // there and BAR in pass 2.
          if (s.Pass == 2) {
            const int backslash = p - 2;
            name.Clear();  // what came before \= is dropped: the target is the name
            // The inner call reads up to the closing character and also does the Finish and the
            // report of a missing bracket, which is why this call returns at once afterwards. The
            // target counts as no definition, even inside one.
            CollectName(s, p, closing, false, identifier, name, events);
            line.Erase(backslash, p);
            // The text from the backslash on has just been taken out of the line, so p must go
            // back to where the backslash stood; the old column would point too far right.
            p = backslash;
            return;
          }
          break;
        default:
          ReportError(s, DiagnosticId::kInvalidEscape, p);
          ++p;
          events.Uncollected(escape, p);
          break;
      }
    } else if (ch == closing) {
      found = true;
    } else if (ch == ' ' || ch == '\t') {
      // Leading blanks vanish and a mixed run of blanks and tabs becomes one blank, though events
      // still hears of each column.
      if (!name.Empty() && name.Last() != ' ') name.Push(' ');
      events.Plain(p, p + 1);
      ++p;
    } else {
      // A run of plain characters goes over as it stands.
      const unsigned char* at = line.Chars + p - 1;
      const unsigned char* end = line.Chars + line.Length();
      const unsigned char* q = at;
      while (q != end && !stops[*q]) ++q;
      name.Append({reinterpret_cast<const char*>(at), static_cast<std::size_t>(q - at)});
      events.Plain(p, p + static_cast<int>(q - at));
      p += static_cast<int>(q - at);
    }
  }
  // With closing 0 the name may run to the end of the line. When the closing character is found, p
  // is left on it for the caller to step over.
  if (closing != 0 && !found) ReportError(s, DiagnosticId::kMissingClosingBracket, p);
  Finish(name);
}

}  // namespace

Text ScanName(ScanState& s, int& p, unsigned char closing, bool definition, int& identifier) {
  Text name;
  NoNameEvents events;
  CollectName(s, p, closing, definition, identifier, name, events);
  return name;
}

Text ScanName(ScanState& s, int& p, unsigned char closing, bool definition, int& identifier, NameEvents& events) {
  Text name;
  CollectName(s, p, closing, definition, identifier, name, events);
  return name;
}

Text ScanName(ScanState& s, int& p, unsigned char closing) {
  int identifier = -1;
  return ScanName(s, p, closing, false, identifier);
}

// A CR ends a source line and a ^Z its text: neither can stand as itself.

std::string EncodeNameChars(std::string_view add, int prev, unsigned char closing, NameStart start) {
  const int n = static_cast<int>(add.size());
  const auto at = [&](int i) { return static_cast<unsigned char>(add[static_cast<std::size_t>(i)]); };
  std::vector<std::string> plain(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const unsigned char c = at(i);
    // A negative prev means that nothing stands before. A blank there, or after another blank,
    // would be lost in scanning, so its plain form stays empty and only a code list can carry it.
    const int before = i == 0 ? prev : at(i - 1);
    std::string& p = plain[static_cast<std::size_t>(i)];
    if (c == '\\' || c == closing) {
      p = {'\\', static_cast<char>(c)};
    } else if (c == ' ') {
      if (before >= 0 && before != ' ') p.push_back(' ');
    } else if (c != '\t' && c != kCR && c != kCtrlZ) {
      p = std::string(1, static_cast<char>(c));
    }
  }
  struct Item {
    int End;
    std::string Text;
  };
  // The items of a code list that begin at i: a code, repeated, then rising.
  const auto items = [&](int i) {
    // For the characters AAAB the items at 0 are 65, 65*2, 65*3 and 65*3-66, ending at 1, 2, 3 and
    // 4.
    std::vector<Item> v;
    const unsigned char c = at(i);
    int run = 1;
    while (i + run < n && at(i + run) == c && run < 80) ++run;
    for (int r = 1; r <= run; ++r) {
      // Built up in steps: gcc 12 warns wrongly about "*" + std::string here.
      std::string base = std::to_string(c);
      if (r > 1) {
        base += '*';
        base += std::to_string(r);
      }
      v.push_back({i + r, base});
      int j = i + r;
      int h = c;
      while (j < n && h < 255 && at(j) == h + 1) {
        ++h;
        ++j;
        v.push_back({j, base + "-" + std::to_string(h)});
      }
    }
    return v;
  };
  // Costs from the right: outside a list, and inside one after an item.
  constexpr int kInf = 1 << 28;
  const auto size = static_cast<std::size_t>(n) + 1;
  std::vector<int> out(size, kInf), in(size, kInf);
  std::vector<int> out_end(size, -1), in_end(size, -1);  // -1: plain (out), close (in)
  std::vector<std::string> out_item(size), in_item(size);
  out[static_cast<std::size_t>(n)] = 0;
  // The one character is the brace that closes a list still open at the end.
  in[static_cast<std::size_t>(n)] = 1;
  for (int i = n - 1; i >= 0; --i) {
    const auto u = static_cast<std::size_t>(i);
    if (!plain[u].empty()) out[u] = static_cast<int>(plain[u].size()) + out[u + 1];
    const std::vector<Item> here = items(i);
    for (const Item& it : here) {
      // The 2 pays for the backslash and opening brace. For two blanks after a letter, a plain
      // blank and then \{32} costs 1 + 5 = 6, against 7 for \{32*2}. Each character has at least
      // its own code as an item, so out[u] always ends up finite.
      const int cost = 2 + static_cast<int>(it.Text.size()) + in[static_cast<std::size_t>(it.End)];
      if (cost < out[u]) {
        out[u] = cost;
        out_end[u] = it.End;
        out_item[u] = it.Text;
      }
    }
    // Closing the list here costs its brace plus the way on from outside, so out[u] must be
    // settled first.
    in[u] = 1 + out[u];
    for (const Item& it : here) {
      const int cost = 1 + static_cast<int>(it.Text.size()) + in[static_cast<std::size_t>(it.End)];
      if (cost < in[u]) {
        in[u] = cost;
        in_end[u] = it.End;
        in_item[u] = it.Text;
      }
    }
  }
  std::string text;
  bool inside = false;
  int i = 0;
  if (start == NameStart::kListNext) {
    inside = true;
  } else if (start == NameStart::kListItem) {
    // An item, or the closing brace of a list left empty.
    int best = 1 + out[0];
    const Item* pick = nullptr;
    // The guard keeps items from reading a first character that an empty input lacks.
    const std::vector<Item> here = n > 0 ? items(0) : std::vector<Item>{};
    for (const Item& it : here) {
      // No comma is paid for, since this item directly follows the opening brace.
      const int cost = static_cast<int>(it.Text.size()) + in[static_cast<std::size_t>(it.End)];
      if (cost < best) {
        best = cost;
        pick = &it;
      }
    }
    if (pick == nullptr) {
      text.push_back('}');
    } else {
      text = pick->Text;
      inside = true;
      i = pick->End;
    }
  } else if (start == NameStart::kEscape) {
    // The backslash escapes the first character, opens a code list, or
    // begins an empty attribute.
    const unsigned char c = n > 0 ? at(0) : 0;
    int best = 2 + out[0];
    int how = 0;  // 0: "()", 1: the character, 2: a list
    // These are the characters CollectName accepts right after a backslash. On a tie this form
    // wins over the empty attribute.
    if (n > 0 && (c == '\\' || c == '>' || c == ']') && 1 + out[1] <= best) {
      best = 1 + out[1];
      how = 1;
    }
    const Item* pick = nullptr;
    const std::vector<Item> here = n > 0 ? items(0) : std::vector<Item>{};
    for (const Item& it : here) {
      const int cost = 1 + static_cast<int>(it.Text.size()) + in[static_cast<std::size_t>(it.End)];
      if (cost < best) {
        best = cost;
        pick = &it;
        how = 2;
      }
    }
    if (how == 0) {
      text.push_back('(');
      text.push_back(')');
    } else if (how == 1) {
      text = std::string(1, static_cast<char>(c));
      i = 1;
    } else {
      text = "{" + pick->Text;
      inside = true;
      i = pick->End;
    }
  }
  while (i < n) {
    const auto u = static_cast<std::size_t>(i);
    if (!inside) {
      if (out_end[u] < 0) {
        text += plain[u];
        ++i;
      } else {
        text += "\\{" + out_item[u];
        inside = true;
        i = out_end[u];
      }
    } else if (in_end[u] < 0) {
      // i stays put: the next turn handles the same character from outside, where every choice
      // moves on, so the loop ends.
      text += '}';
      inside = false;
    } else {
      text += "," + in_item[u];
      i = in_end[u];
    }
  }
  if (inside) text += '}';
  return text;
}

}  // namespace helpc
