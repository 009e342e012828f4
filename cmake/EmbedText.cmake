# Compiles a text file into the program byte for byte: the file's bytes become
# a constant array in a generated source, so what runs is exactly what the
# file holds (a migration's digest is taken over these bytes).
#
#   ferrow_embed_text(<target> <input file> <C++ namespace> <name>)
#
# adds to <target> a source defining, in <namespace>,
#   extern const unsigned char <name>[];  (the bytes, NUL-terminated)
#   extern const std::size_t <name>Size;  (their count, without the NUL)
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

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED INPUT AND DEFINED OUTPUT)
    file(READ ${INPUT} hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Sixteen bytes a line keeps the generated file readable in a diff tool.
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
    file(WRITE ${OUTPUT}
        "// Generated from ${INPUT}; do not edit.\n"
        "#include <cstddef>\n\n"
        "namespace ${NS} {\n\n"
        "extern const unsigned char ${NAME}[];\n"
        "extern const std::size_t ${NAME}Size;\n\n"
        "const unsigned char ${NAME}[] = {\n    ${bytes}0x00\n};\n"
        "const std::size_t ${NAME}Size = ${size};\n\n"
        "} // namespace ${NS}\n")
endif()
