# Tests of a cross-built Windows game: GoogleTest compiled here from Debian's source
# package (the installed libgtest is built for Linux), and every test program run
# under Wine in a prefix of the build's own.

set(googletestSource /usr/src/googletest CACHE PATH "GoogleTest sources to build the tests with")
if(NOT EXISTS ${googletestSource}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${googletestSource} (Debian: apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# SYSTEM: the project's warnings are not GoogleTest's to answer.
add_subdirectory(${googletestSource} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(ROACHLIFE_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix for running the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env ROACHLIFE_WINEPREFIX=${ROACHLIFE_WINEPREFIX} ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
# The test list is asked for when the tests run, not after every link: building then
# needs no Wine at all.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Starts the game on a console set up for a test (console_test.py).
add_executable(roachlife_console_launcher windows/ConsoleLauncher.cpp)
target_link_libraries(roachlife_console_launcher PRIVATE roachlife_warnings)

# The game itself under Wine: through pipes and files beside the Unix game built from
# the same sources (given as ROACHLIFE_REFERENCE_GAME; .ci/windows.sh builds one), and
# on Wine's console in a tmux pane.
set(ROACHLIFE_REFERENCE_GAME "" CACHE FILEPATH "The Unix game, for the Windows stream tests")
find_package(Python3 COMPONENTS Interpreter)
find_program(ROACHLIFE_TMUX tmux)
if(Python3_Interpreter_FOUND AND ROACHLIFE_REFERENCE_GAME)
    add_test(NAME windows.stream COMMAND Python3::Interpreter
             ${CMAKE_CURRENT_LIST_DIR}/stream_test.py --game $<TARGET_FILE:roachlife>
             --reference ${ROACHLIFE_REFERENCE_GAME})
    set_tests_properties(windows.stream PROPERTIES
        ENVIRONMENT "ROACHLIFE_WINEPREFIX=${ROACHLIFE_WINEPREFIX}" TIMEOUT 300)
endif()
if(Python3_Interpreter_FOUND AND ROACHLIFE_TMUX)
    add_test(NAME windows.console COMMAND Python3::Interpreter
             ${CMAKE_CURRENT_LIST_DIR}/console_test.py --game $<TARGET_FILE:roachlife>
             --launcher $<TARGET_FILE:roachlife_console_launcher>)
    set_tests_properties(windows.console PROPERTIES
        ENVIRONMENT "ROACHLIFE_WINEPREFIX=${ROACHLIFE_WINEPREFIX}" TIMEOUT 300)
endif()
