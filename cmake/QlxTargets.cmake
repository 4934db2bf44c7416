# Helpers that keep every layer's CMakeLists short. A layer is one static
# library built from all .cpp files under its folder.

set(QLX_WARNINGS -Wall -Wextra -Werror)

function(qlx_warnings target)
    target_compile_options(${target} PRIVATE ${QLX_WARNINGS})
endfunction()

# qlx_add_layer(NAME DEPS dep...)
function(qlx_add_layer name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(qlx_${name} STATIC ${sources})
    target_include_directories(qlx_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qlx_${name} PUBLIC ${ARG_DEPS})
    qlx_warnings(qlx_${name})
endfunction()

# qlx_add_test_suite(NAME DEPS dep...): one GoogleTest binary per folder.
function(qlx_add_test_suite name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(test_${name} PRIVATE
        QLX_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        QLX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    qlx_warnings(test_${name})
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
