# Helpers that keep every layer's CMakeLists short. A layer is one static
# library built from all .cpp files under its folder.

# Warnings are errors in the project's own presets and CI (QLX_WERROR); a
# plain configure of any build type, as a packager runs it, only warns.
set(QLX_WARNINGS -Wall -Wextra)
if(QLX_WERROR)
    list(APPEND QLX_WARNINGS -Werror)
    # GCC 12 at -O3 reports overlapping copies inside std::string's own
    # concatenation (GCC bug 105329, a false -Wrestrict): shown, never fatal.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        list(APPEND QLX_WARNINGS -Wno-error=restrict)
    endif()
endif()

function(qlx_warnings target)
    target_compile_options(${target} PRIVATE ${QLX_WARNINGS})
endfunction()

# qlx_add_layer(NAME DEPS dep...)
function(qlx_add_layer name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        # A layer whose first files have not landed yet still links.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/qlx_${name}_empty.cpp)
        file(WRITE ${sources} "// The layer has no sources yet.\n")
    endif()
    add_library(qlx_${name} STATIC ${sources})
    target_include_directories(qlx_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qlx_${name} PUBLIC ${ARG_DEPS})
    qlx_warnings(qlx_${name})
endfunction()

# qlx_add_test_suite(NAME DEPS dep...): one GoogleTest binary per folder.
# With GUI the suite runs against the display it is given (scripts/test runs
# everything under xvfb-run), one test at a time on it (the resource lock
# "display": windows of tests running side by side would cover each other);
# others use Qt's offscreen platform.
function(qlx_add_test_suite name)
    cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(test_${name} PRIVATE
        QLX_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        QLX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        QLX_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
        QLX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    qlx_warnings(test_${name})
    if(ARG_GUI)
        gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
            PROPERTIES RESOURCE_LOCK display)
    else()
        gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# qlx_add_fuzz_target(NAME LIBRARY): NAME.cpp defines LLVMFuzzerTestOneInput.
# With QLX_FUZZ it becomes a libFuzzer binary fuzz_NAME; in the ordinary build
# it is linked with the replay driver and its seed corpus (corpus/NAME beside
# it) runs as the test fuzz_replay.NAME.
function(qlx_add_fuzz_target name library)
    if(QLX_FUZZ)
        add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
        target_link_libraries(fuzz_${name} PRIVATE ${library})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    elseif(QLX_BUILD_TESTS)
        add_executable(replay_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp
                       ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
        target_link_libraries(replay_${name} PRIVATE ${library})
        qlx_warnings(replay_${name})
        add_test(NAME fuzz_replay.${name}
                 COMMAND replay_${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    endif()
endfunction()

# qlx_add_benchmark(NAME DEPS dep...): NAME.cpp is a Google Benchmark program.
function(qlx_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    qlx_warnings(${name})
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(qlx_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
