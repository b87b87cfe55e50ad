# Writes OUTPUT, a C++ file that holds the vertex program files PROGRAMS as
# byte arrays, by file name (see src/BuiltInPrograms.h). Run at build time.
set(entries "")
set(arrays "")
set(n 0)
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  file(READ ${program} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n\t"
    bytes "${bytes}")
  string(APPEND arrays "const char Program${n}[] = {\n\t${bytes}0 };\n")
  string(APPEND entries "\t{ \"${name}\", Program${n}, sizeof(Program${n}) - 1 },\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from media/ by EmbedPrograms.cmake: do not edit.
#include \"BuiltInPrograms.h\"

namespace
{
${arrays}} // namespace

namespace hwskin
{
const BuiltInProgram BuiltInPrograms[] = {
${entries}};
const unsigned BuiltInProgramCount = ${n};
} // namespace hwskin
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
