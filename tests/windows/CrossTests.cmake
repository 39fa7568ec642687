# Tests of a cross-built Windows game, with GoogleTest built from source: every test
# program runs under Wine in a prefix of the build's own.

include(${CMAKE_CURRENT_LIST_DIR}/../support/GoogleTestFromSource.cmake)

set(ROACHLIFE_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix for running the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env ROACHLIFE_WINEPREFIX=${ROACHLIFE_WINEPREFIX} ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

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
