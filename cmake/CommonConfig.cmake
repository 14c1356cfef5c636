# One INTERFACE target that every target of the project links: the language standard,
# the warnings and the Qt safety defines live here and nowhere else.
add_library(quendry_common INTERFACE)
target_compile_features(quendry_common INTERFACE cxx_std_20)
target_compile_options(quendry_common INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
    # In a unity source every file but the first is an included one, and GCC then takes a type of
    # a file's own anonymous namespace used in a coroutine frame for a header's type.
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
target_compile_definitions(quendry_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# No hot and cold halves of a function. GCC 12 can leave a zero-length unwind entry for an empty cold
# half at the very address where another function's cold half starts; the unwinder's table then
# finds that entry for a throw from the real one, and the exception ends in std::terminate.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(quendry_common INTERFACE -fno-reorder-blocks-and-partition)
endif()

if(QUENDRY_WERROR)
    target_compile_options(quendry_common INTERFACE -Werror)
    target_compile_definitions(quendry_common INTERFACE _GLIBCXX_ASSERTIONS QT_FORCE_ASSERTS)
endif()

# Optimisation and debug information are set per folder (add_compile_options), never on
# quendry_common: its options come after a folder's on the command line, so a folder could not
# choose its own level. tests/ compiles its code at -O0.
set(QUENDRY_DEBUG_INFO "full" CACHE STRING
    "Debug information of the build: full, or lines (line tables only: stack traces keep their files
    and lines, the build takes a fraction of the time)")
set_property(CACHE QUENDRY_DEBUG_INFO PROPERTY STRINGS full lines)
if(NOT QUENDRY_DEBUG_INFO MATCHES "^(full|lines)$")
    message(FATAL_ERROR "QUENDRY_DEBUG_INFO is full or lines, not ${QUENDRY_DEBUG_INFO}")
endif()

if(QUENDRY_SANITIZE)
    # -O1 keeps the checked tests quick, line tables keep the sanitizers' stack traces readable
    # (file and line per frame) at a fraction of full debug information's build time.
    target_compile_options(quendry_common INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(quendry_common INTERFACE -fsanitize=address,undefined)
    add_compile_options(-O1 -g1)
elseif(QUENDRY_DEBUG_INFO STREQUAL "lines")
    add_compile_options(-g1)
endif()

# Layers are static libraries; Qt's moc runs for each target that needs it.
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

# `cmake --build build --target format` formats every source file with the committed .clang-format.
find_program(CLANG_FORMAT_EXE NAMES clang-format-14 clang-format)
if(CLANG_FORMAT_EXE)
    file(GLOB_RECURSE quendry_format_sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
        ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
        ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/tools/*.cpp ${PROJECT_SOURCE_DIR}/tools/*.h)
    add_custom_target(format COMMAND ${CLANG_FORMAT_EXE} -i ${quendry_format_sources} VERBATIM)
endif()

# lld links the many test executables in a fraction of the default linker's time.
find_program(QUENDRY_LLD_EXE ld.lld)
option(QUENDRY_LLD "Link with lld when it is installed" ON)
if(QUENDRY_LLD AND QUENDRY_LLD_EXE)
    target_link_options(quendry_common INTERFACE -fuse-ld=lld)
endif()
