# quendry_module(name SOURCES ... LIBS ...): a module of the terminal, a library loaded at its first use through
# optionalmodule (src/platform/optional_module.h) rather than linked. It uses only the core's headers (interfaces
# and plain types) and links none of the core's libraries, so that the core's code stays the process's one copy; it
# exports only its factory. Modules are built beside the terminal, which looks for them in its own folder; tests,
# which run from folders of their own, find them there through QUENDRY_MODULE_DIR.
set(QUENDRY_MODULE_DIR ${PROJECT_BINARY_DIR}/bin)
function(quendry_module name)
    cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${M_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE quendry_common ${M_LIBS})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${QUENDRY_MODULE_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${QUENDRY_MODULE_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
