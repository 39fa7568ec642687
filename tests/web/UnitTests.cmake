# The unit tests compiled to WebAssembly and run under node (the toolchain makes node
# the emulator): GoogleTest built here from Debian's source package, without threads.

set(googletestSource /usr/src/googletest CACHE PATH "GoogleTest sources to build the tests with")
if(NOT EXISTS ${googletestSource}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${googletestSource} (Debian: apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${googletestSource} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The test list is asked for when the tests run, not after every link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)


# Under node a .wasm beside the script would be fetched, which node cannot do from a
# path; inside the script it is not. The fixtures are read from the host's files.
add_link_options(-sENVIRONMENT=node -sSINGLE_FILE=1 -sNODERAWFS=1)
