# Writes a font file as Base64 text into a C++ source, in chunks of at most 4000
# characters (each one string literal), defining in korvex::appkit::detail
#   extern const char* const brandFontChunks[];
#   extern const std::size_t brandFontChunkCount;
# Run as a script: cmake -DINPUT=<font file> -DOUTPUT=<source> -P EmbedFont.cmake
execute_process(COMMAND base64 -w 4000 "${INPUT}" OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed OR text STREQUAL "")
    message(FATAL_ERROR "Cannot encode the brand font ${INPUT}")
endif()
string(STRIP "${text}" text)
string(REGEX MATCHALL "\n" breaks "${text}")
list(LENGTH breaks count)
math(EXPR count "${count} + 1")
string(REPLACE "\n" "\",\n    \"" text "${text}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated at build time from ${INPUT}; never edited or committed.\n"
    "#include <cstddef>\n\nnamespace korvex::appkit::detail {\n\n"
    "extern const char* const brandFontChunks[];\nextern const std::size_t brandFontChunkCount;\n\n"
    "const char* const brandFontChunks[] = {\n    \"${text}\",\n};\n"
    "const std::size_t brandFontChunkCount = ${count};\n\n} // namespace korvex::appkit::detail\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
