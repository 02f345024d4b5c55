# Writes OUT, a C++ source that holds the files of the preview page as byte
# arrays (cmake -DOUT=... -DDIR=... -DFILES="a;b" -P embed.cmake).
set(arrays "")
set(entries "")
set(i 0)
foreach(name IN LISTS FILES)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "const char kAsset${i}[] = {${bytes} 0};\n")
  if(name STREQUAL "index.html")
    set(path "/")
  else()
    set(path "/${name}")
  endif()
  if(name MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(name MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  elseif(name MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  else()
    message(FATAL_ERROR "embed.cmake: no content type for ${name}")
  endif()
  string(APPEND entries "      {\"${path}\", \"${type}\", std::string_view(kAsset${i}, ${size})},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Made by preview/preview_page/embed.cmake from the files of the page; do not edit.
#include \"preview/preview_assets.h\"

namespace sb {
namespace {
${arrays}}  // namespace

const std::vector<PreviewAsset>& preview_assets() {
  static const std::vector<PreviewAsset> assets = {
${entries}  };
  return assets;
}

}  // namespace sb
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
