// format_example: keeps the worked example of docs/format.md true. The doc
// marks three blocks with HTML comments, each followed by what it marks:
//
//   <!-- example: source -->   a fenced block: the help source, one line a
//                              line (written out here with CR LF ends)
//   <!-- example: xxd -->      a fenced block: `xxd -g1` of the help file
//   <!-- example: fields -->   a table: the file walked field by field
//
// The source is compiled by the built helpc as the doc says (`helpc
// tiny.txt`, in a folder of its own), and the help file must be what the
// other two blocks show: the hex dump byte for byte, and the table's rows
// one after the other from offset 0 to the end of the file, each row's
// bytes those at its offset. A row's Bytes cell is a code span of hex bytes
// (`0e` or `ff ff`), optionally followed by "+ N characters", whose N bytes
// are the Value cell's code span; a Value cell that begins with a number
// (and the row no characters) is the bytes read as a little-endian integer,
// signed where the number is negative.
//
//   format_example --helpc PATH --doc PATH --work DIR
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The index of the line after the marker `<!-- example: NAME -->`.
std::optional<std::size_t> AfterMarker(const std::vector<std::string>& doc, const std::string& name) {
  const std::string marker = "<!-- example: " + name + " -->";
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == marker) return i + 1;
  }
  return std::nullopt;
}

// The lines of the fenced block that begins at line `at`.
std::optional<std::vector<std::string>> FencedBlock(const std::vector<std::string>& doc, std::size_t at) {
  if (at >= doc.size() || doc[at].rfind("```", 0) != 0) return std::nullopt;
  std::vector<std::string> block;
  for (std::size_t i = at + 1; i < doc.size(); ++i) {
    if (doc[i] == "```") return block;
    block.push_back(doc[i]);
  }
  return std::nullopt;
}

// `xxd -g1`: offset, 16 bytes in hex one by one, the printable ones as
// themselves.
std::vector<std::string> HexDump(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::vector<std::string> lines;
  for (std::size_t row = 0; row < bytes.size(); row += 16) {
    std::string hex, text;
    for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(row >> shift) & 15];
    hex += ": ";
    for (std::size_t i = row; i < row + 16 && i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (i != row) hex += ' ';
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
      text += b >= 32 && b <= 126 ? static_cast<char>(b) : '.';
    }
    hex.resize(10 + 16 * 3 - 1, ' ');
    lines.push_back(hex + "  " + text);
  }
  return lines;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The cells of a table row `| a | b | c |`.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t at = 1;
  for (std::size_t bar; (bar = row.find('|', at)) != std::string::npos; at = bar + 1) {
    cells.push_back(Trim(row.substr(at, bar - at)));
  }
  return cells;
}

// The text of the code span that begins `cell`, and what follows it.
std::optional<std::string> CodeSpan(const std::string& cell, std::string* rest = nullptr) {
  if (cell.empty() || cell[0] != '`') return std::nullopt;
  const auto end = cell.find('`', 1);
  if (end == std::string::npos) return std::nullopt;
  if (rest != nullptr) *rest = Trim(cell.substr(end + 1));
  return cell.substr(1, end - 1);
}

struct Checker {
  int Failures = 0;
  void Fail(const std::string& what) {
    std::cerr << "FAIL: " << what << "\n";
    ++Failures;
  }
};

void CheckDump(Checker& check, const std::vector<std::string>& shown, const std::string& bytes) {
  const std::vector<std::string> made = HexDump(bytes);
  for (std::size_t i = 0; i < shown.size() || i < made.size(); ++i) {
    const std::string a = i < shown.size() ? shown[i] : "(no line)";
    const std::string b = i < made.size() ? made[i] : "(no line)";
    if (a != b) check.Fail("hex dump line " + std::to_string(i + 1) + ":\n  doc:   " + a + "\n  helpc: " + b);
  }
}

// One row of the field table: checks it against the bytes at `at` and
// returns its size.
std::size_t CheckRow(Checker& check, const std::vector<std::string>& cells, std::size_t at, const std::string& bytes) {
  const std::string where = "field table row at offset " + cells[0] + ": ";
  if (cells.size() != 4) {
    check.Fail(where + "not four cells");
    return 0;
  }
  if (cells[0] != std::to_string(at)) check.Fail(where + "the row before it ends at " + std::to_string(at));
  std::string rest;
  const auto hex = CodeSpan(cells[1], &rest);
  if (!hex) {
    check.Fail(where + "the Bytes cell is no code span of hex bytes");
    return 0;
  }
  std::string expected;
  std::istringstream in(*hex);
  for (std::string byte; in >> byte;) expected += static_cast<char>(std::stoul(byte, nullptr, 16));
  std::size_t characters = 0;
  if (!rest.empty()) {
    unsigned long n = 0;
    char word[32] = {};
    if (std::sscanf(rest.c_str(), "+ %lu %31s", &n, word) != 2 || std::string(word).rfind("character", 0) != 0) {
      check.Fail(where + "after the hex bytes comes neither nothing nor \"+ N characters\"");
      return 0;
    }
    characters = n;
    const auto text = CodeSpan(cells[3]);
    if (!text || text->size() != n) {
      check.Fail(where + "the Value cell is no code span of " + std::to_string(n) + " characters");
    } else {
      expected += *text;
    }
    if (expected.size() != 1 + characters || static_cast<unsigned char>(expected[0]) != characters) {
      check.Fail(where + "the length byte does not count the characters");
    }
  } else if (!cells[3].empty() && (cells[3][0] == '-' || (cells[3][0] >= '0' && cells[3][0] <= '9'))) {
    const long long value = std::stoll(cells[3]);
    std::uint64_t read = 0;
    for (std::size_t i = expected.size(); i-- > 0;) read = (read << 8) | static_cast<unsigned char>(expected[i]);
    long long as_value = static_cast<long long>(read);
    if (value < 0) as_value -= static_cast<long long>(std::uint64_t{1} << (8 * expected.size()));
    if (as_value != value) check.Fail(where + "the bytes read " + std::to_string(as_value) + ", not " + cells[3]);
  }
  const std::size_t size = expected.size();
  if (at + size > bytes.size() || bytes.compare(at, size, expected) != 0) {
    check.Fail(where + "the file holds other bytes there");
  }
  return size;
}

void CheckFields(Checker& check, const std::vector<std::string>& doc, std::size_t at, const std::string& bytes) {
  if (at + 1 >= doc.size() || doc[at].rfind("| Offset", 0) != 0) {
    check.Fail("no table header \"| Offset | Bytes | Field | Value |\" follows the fields marker");
    return;
  }
  std::size_t offset = 0;
  int rows = 0;
  for (std::size_t i = at + 2; i < doc.size() && doc[i].rfind("|", 0) == 0; ++i, ++rows) {
    offset += CheckRow(check, Cells(doc[i]), offset, bytes);
  }
  if (rows == 0) check.Fail("the field table has no rows");
  if (offset != bytes.size()) {
    check.Fail("the field table ends at " + std::to_string(offset) + ", the file at " + std::to_string(bytes.size()));
  }
}

// Runs `helpc tiny.txt` in `dir`; its status, or -1.
int RunHelpc(const std::string& helpc, const fs::path& dir, const fs::path& output) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !std::freopen(output.c_str(), "wb", stdout)) _exit(127);
    execl(helpc.c_str(), helpc.c_str(), "tiny.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::string helpc, doc_path, work;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--helpc") helpc = argv[i + 1];
    if (option == "--doc") doc_path = argv[i + 1];
    if (option == "--work") work = argv[i + 1];
  }
  if (helpc.empty() || doc_path.empty() || work.empty()) {
    std::cerr << "usage: format_example --helpc PATH --doc PATH --work DIR\n";
    return 2;
  }
  const std::vector<std::string> doc = Lines(ReadAll(doc_path));
  const auto source_at = AfterMarker(doc, "source");
  const auto xxd_at = AfterMarker(doc, "xxd");
  const auto fields_at = AfterMarker(doc, "fields");
  const auto source = source_at ? FencedBlock(doc, *source_at) : std::nullopt;
  const auto dump = xxd_at ? FencedBlock(doc, *xxd_at) : std::nullopt;
  if (!source || !dump || !fields_at) {
    std::cerr << "FAIL: " << doc_path << " lacks a marked source block, xxd block or field table\n";
    return 1;
  }

  const fs::path dir = work;
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "tiny.txt", std::ios::binary);
    for (const std::string& line : *source) out << line << "\r\n";
  }
  const int status = RunHelpc(helpc, dir, dir / "stdout");
  const std::string printed = ReadAll(dir / "stdout");
  if (status != 0 || !printed.empty()) {
    std::cerr << "FAIL: helpc tiny.txt gave status " << status << " and printed:\n" << printed;
    return 1;
  }
  const std::string bytes = ReadAll(dir / "tiny.hlp");

  Checker check;
  CheckDump(check, *dump, bytes);
  CheckFields(check, doc, *fields_at, bytes);
  if (check.Failures != 0) return 1;
  std::cout << "the worked example of " << doc_path << " is what helpc writes (" << bytes.size() << " bytes)\n";
  return 0;
}
