# GoogleTest compiled here from Debian's source package, for a cross build (Windows,
# WebAssembly), where the installed libgtest, built for Linux, cannot be linked.

set(googletestSource /usr/src/googletest CACHE PATH "GoogleTest sources to build the tests with")
if(NOT EXISTS ${googletestSource}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${googletestSource} (Debian: apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# SYSTEM: the project's warnings are not GoogleTest's to answer.
add_subdirectory(${googletestSource} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The test list is asked for when the tests run, not after every link: building then
# needs no emulator (Wine, node) at all.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
