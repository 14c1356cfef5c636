# quendry_add_test(name SOURCES a.cpp ... LIBS lib ... [LABELS l ...] [ENVIRONMENT K=V ...]
#                  [COMMAND_PREFIX wrapper ...])
# One test executable per area, run headless under ctest.
function(quendry_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT;COMMAND_PREFIX" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE quendry_common Qt6::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${T_COMMAND_PREFIX} $<TARGET_FILE:${name}>)
    # A home of its own: the test-mode folders under it are this build's and this test's alone, not shared
    # with the same test of another build running beside it.
    set(home "${CMAKE_CURRENT_BINARY_DIR}/home/${name}")
    file(MAKE_DIRECTORY "${home}")
    set(env QT_QPA_PLATFORM=offscreen
            "HOME=${home}"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
            ${T_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${env}"
        LABELS "${T_LABELS}"
        TIMEOUT 600)
endfunction()
