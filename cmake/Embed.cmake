# Compiles files into the program byte for byte: a file's bytes become a
# constant array in a generated source, so what runs is exactly what the file
# holds (a migration's digest is taken over these bytes). The bytes are written
# as one string literal of hexadecimal escapes, which is valid for any byte and
# for an array of char as well as of unsigned char.
#
#   ferrow_embed_text(<target> <input file> <C++ namespace> <name>)
#
# adds to <target> a source defining, in <namespace>,
#   extern const unsigned char <name>[];  (the bytes, NUL-terminated)
#   extern const std::size_t <name>Size;  (their count, without the NUL)
#
#   ferrow_embed_files(<target> <folder> <extension> <header> <C++ namespace> <type> <table> [<file>...])
#
# adds to <target> a source that includes <header> (which declares <type>, an
# aggregate of a name and a text, both std::string_view) and defines, in
# <namespace>, a row {name without the extension, bytes} for every file of the
# folder with that extension, in the order of the sorted names:
#   extern const <type> <table>[];
#   extern const std::size_t <table>Count;
# Files named after the table are the folder's files that the build makes (the
# outputs of custom commands), which need not exist when CMake runs.
set(FERROW_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(ferrow_embed_text target input ns name)
    get_filename_component(base ${input} NAME)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNS=${ns} -DNAME=${name}
                -P ${FERROW_EMBED_SCRIPT}
        DEPENDS ${input} ${FERROW_EMBED_SCRIPT}
        COMMENT "Embedding ${base}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()

function(ferrow_embed_files target dir ext header ns type table)
    if(ARGN)
        set(inputs ${ARGN})
    else()
        file(GLOB inputs CONFIGURE_DEPENDS ${dir}/*.${ext})
    endif()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${table}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DEXT=${ext} -DHEADER=${header} -DOUTPUT=${output} -DNS=${ns}
                -DTYPE=${type} -DNAME=${table} -P ${FERROW_EMBED_SCRIPT}
        DEPENDS ${inputs} ${FERROW_EMBED_SCRIPT}
        COMMENT "Embedding the .${ext} files of ${dir}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()

# The bytes of a file as a string literal of "\xNN" escapes, sixteen bytes a
# line (adjacent literals join), and their count.
function(ferrow_embedded_literal path literalVar sizeVar)
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
    # CMake's regular expressions have no {n}: the sixteen escapes are spelt out.
    string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 16 line)
    string(REGEX REPLACE "(${line})" "\\1\"\n    \"" escaped "${escaped}")
    set(${literalVar} "\"${escaped}\"" PARENT_SCOPE)
    set(${sizeVar} ${size} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED OUTPUT)
    if(DEFINED DIR)
        file(GLOB files "${DIR}/*.${EXT}")
        list(SORT files)
        set(arrays "")
        set(rows "")
        set(index 0)
        foreach(path IN LISTS files)
            get_filename_component(fileName "${path}" NAME_WE)
            ferrow_embedded_literal("${path}" literal size)
            string(APPEND arrays "const char file${index}[] =\n    ${literal};\n")
            string(APPEND rows "    {\"${fileName}\", {file${index}, ${size}}},\n")
            math(EXPR index "${index} + 1")
        endforeach()
        if(index EQUAL 0)
            # C++ has no array of no elements: one empty row, and the count stays 0.
            set(rows "    {},\n")
        endif()
        set(text "// Generated from the .${EXT} files of ${DIR}; do not edit.\n")
        string(APPEND text "#include \"${HEADER}\"\n\n#include <cstddef>\n\n")
        string(APPEND text "namespace ${NS} {\n\nnamespace {\n${arrays}} // namespace\n\n")
        string(APPEND text "extern const ${TYPE} ${NAME}[];\nconst ${TYPE} ${NAME}[] = {\n${rows}};\n")
        string(APPEND text "extern const std::size_t ${NAME}Count;\nconst std::size_t ${NAME}Count = ${index};\n\n")
        string(APPEND text "} // namespace ${NS}\n")
    else()
        ferrow_embedded_literal("${INPUT}" literal size)
        set(text "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n\nnamespace ${NS} {\n\n")
        string(APPEND text "extern const unsigned char ${NAME}[];\nextern const std::size_t ${NAME}Size;\n\n")
        string(APPEND text "const unsigned char ${NAME}[] =\n    ${literal};\n")
        string(APPEND text "const std::size_t ${NAME}Size = ${size};\n\n} // namespace ${NS}\n")
    endif()
    # Rewritten only when it changed, so that an unchanged output is not compiled again.
    file(WRITE "${OUTPUT}.tmp" "${text}")
    file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
    file(REMOVE "${OUTPUT}.tmp")
endif()
