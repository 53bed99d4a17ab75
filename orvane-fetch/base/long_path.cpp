#include "base/long_path.h"

namespace orvane {

namespace {

bool IsDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

std::u16string ExtendedLengthPath(std::u16string_view fullPath) {
  if (fullPath.size() >= 3 && IsDriveLetter(fullPath[0]) && fullPath[1] == u':' &&
      fullPath[2] == u'\\') {
    return u"\\\\?\\" + std::u16string(fullPath);
  }
  // "\\server\share...": neither "\\?\" nor "\\.\", and a server name that is not empty.
  if (fullPath.size() >= 3 && fullPath.starts_with(u"\\\\") && fullPath[2] != u'\\' &&
      !fullPath.starts_with(u"\\\\?\\") && !fullPath.starts_with(u"\\\\.\\")) {
    return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
  }
  return std::u16string(fullPath);
}

}  // namespace orvane
