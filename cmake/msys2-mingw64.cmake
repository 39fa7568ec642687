# Building the Windows game on Windows itself, in MSYS2's MINGW64 environment, with the
# same presets as the cross build (windows-msys2 and windows-msys2-release inherit
# theirs). MSYS2's MinGW-w64 compilers are on PATH there (/mingw64/bin), under the same
# names as Debian's but without the thread model's suffix: MSYS2's GCC has the posix
# thread model only. Headers and libraries, GoogleTest's among them, come from that
# prefix alone, so that nothing of MSYS2's own POSIX layer (/usr) is taken.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriplet x86_64-w64-mingw32)
# Each tool by its full path (with .exe on Windows), the others from the C++ compiler's
# folder: that folder's parent is the prefix.
find_program(CMAKE_CXX_COMPILER ${mingwTriplet}-g++ REQUIRED)
get_filename_component(mingwBin ${CMAKE_CXX_COMPILER} DIRECTORY)
get_filename_component(mingwPrefix ${mingwBin} DIRECTORY)
find_program(CMAKE_C_COMPILER ${mingwTriplet}-gcc HINTS ${mingwBin} NO_DEFAULT_PATH REQUIRED)
find_program(CMAKE_RC_COMPILER windres HINTS ${mingwBin} NO_DEFAULT_PATH REQUIRED)

set(CMAKE_FIND_ROOT_PATH ${mingwPrefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run where they are built: the tests need no Wine (tests/windows/).
set(ROACHLIFE_WINDOWS_NATIVE ON)
