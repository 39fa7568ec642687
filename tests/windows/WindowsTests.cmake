# Tests of the Windows game. Cross-built on Linux, with GoogleTest built from source,
# every test program runs under Wine in a prefix of the build's own. Built on Windows
# (the MSYS2 toolchain file sets ROACHLIFE_WINDOWS_NATIVE), the tests take the
# toolchain's GoogleTest and run as they are.

if(ROACHLIFE_WINDOWS_NATIVE)
    find_package(GTest REQUIRED)
    set(scriptEnvironment ROACHLIFE_WINDOWS_NATIVE=1)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/../support/GoogleTestFromSource.cmake)
    set(ROACHLIFE_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix for running the tests")
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env ROACHLIFE_WINEPREFIX=${ROACHLIFE_WINEPREFIX} ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
    set(scriptEnvironment ROACHLIFE_WINEPREFIX=${ROACHLIFE_WINEPREFIX})
endif()

# Starts the game on a console set up for a test (console_test.py).
add_executable(roachlife_console_launcher windows/ConsoleLauncher.cpp)
target_link_libraries(roachlife_console_launcher PRIVATE roachlife_warnings)

# The game itself: through pipes and files, beside the Unix game built from the same
# sources where there is one (given as ROACHLIFE_REFERENCE_GAME; .ci/windows.sh builds
# one), and on a console in a tmux pane: Wine's, or on Windows the pseudo console
# that MSYS2's terminals give a Windows program.
set(ROACHLIFE_REFERENCE_GAME "" CACHE FILEPATH "The Unix game, for the Windows stream tests")
find_package(Python3 COMPONENTS Interpreter)
find_program(ROACHLIFE_TMUX tmux)

# Each unittest test of a script becomes a CTest test of its own, windows.<name>.<Class>
# .<test>: the script lists its tests (--list) when the build is configured, and a
# change to it configures the build again. Arguments after the name go to the script.
# Python is named by its path: CTest would run an executable target, the imported
# interpreter too, under the emulator, Wine. The tests run one at a time, each one's
# games one after another: with many Wine processes starting at once, now and then
# one dies as it starts (status 1, no output), and these tests cannot tell that from
# a failure of the game.
function(roachlife_add_windows_script name script)
    set(path ${CMAKE_CURRENT_LIST_DIR}/${script})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${path} ${CMAKE_CURRENT_LIST_DIR}/runner.py)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${path} --list
                    OUTPUT_VARIABLE tests RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${script} --list failed (${status}): ${errors}")
    endif()
    string(REGEX REPLACE "\n$" "" tests "${tests}")
    string(REPLACE "\n" ";" tests "${tests}")
    foreach(test ${tests})
        add_test(NAME windows.${name}.${test} COMMAND ${Python3_EXECUTABLE} ${path} ${ARGN} ${test})
        set_tests_properties(windows.${name}.${test} PROPERTIES
            ENVIRONMENT "${scriptEnvironment}" TIMEOUT 300 RUN_SERIAL TRUE)
    endforeach()
endfunction()

if(Python3_Interpreter_FOUND AND ROACHLIFE_REFERENCE_GAME)
    roachlife_add_windows_script(stream stream_test.py --game $<TARGET_FILE:roachlife>
                                 --reference ${ROACHLIFE_REFERENCE_GAME})
elseif(Python3_Interpreter_FOUND AND ROACHLIFE_WINDOWS_NATIVE)
    roachlife_add_windows_script(stream stream_test.py --game $<TARGET_FILE:roachlife>)
endif()
if(Python3_Interpreter_FOUND AND ROACHLIFE_TMUX)
    roachlife_add_windows_script(console console_test.py --game $<TARGET_FILE:roachlife>
                                 --launcher $<TARGET_FILE:roachlife_console_launcher>)
endif()
