# Writes OUT, a C++ file defining EmbeddedPage(): every file of the folder DIR as bytes.
#   cmake -DDIR=<folder> -DOUT=<file.cpp> -P EmbedPage.cmake
file(GLOB files RELATIVE "${DIR}" "${DIR}/*")
list(SORT files)
set(body "")
foreach(name IN LISTS files)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" n)
  math(EXPR bytes "${n} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(APPEND body "        {\"${name}\", std::string(\"${escaped}\", ${bytes})},\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Made by server/EmbedPage.cmake from server/page/; do not edit.\n#include \"server/EmbeddedPage.h\"\n\nnamespace hop::server {\n\nconst std::vector<std::pair<std::string, std::string>>& EmbeddedPage() {\n    static const std::vector<std::pair<std::string, std::string>> files = {\n${body}    };\n    return files;\n}\n\n}  // namespace hop::server\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
