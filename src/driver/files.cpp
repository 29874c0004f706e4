#include "driver/files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace helpc {

NativeName NameText(NativeName name) {
  if (name.size() > static_cast<std::size_t>(Text::kMax)) name.resize(static_cast<std::size_t>(Text::kMax));
  return name;
}

NativeName WithSuffix(NativeName name, std::string_view suffix) {
  name.append(suffix.begin(), suffix.end());
  return NameText(std::move(name));
}

bool HasDot(const NativeName& name) { return name.find('.') != NativeName::npos; }

NativeName BeforeFirstDot(const NativeName& name) { return name.substr(0, name.find('.')); }

#ifdef _WIN32

std::string ShownName(const NativeName& name) {
  if (name.empty()) return {};
  // No best fit: a character the code page lacks is shown as its default
  // character, never as a look-alike such as a "." that is no dot.
  const int length = static_cast<int>(name.size());
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), length, nullptr, 0, nullptr, nullptr);
  std::string shown(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), length, shown.data(), n, nullptr, nullptr);
  return shown;
}

#else

std::string ShownName(const NativeName& name) { return name; }

#endif

}  // namespace helpc
