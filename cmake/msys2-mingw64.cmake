# Building the Windows game on Windows itself, in MSYS2's MINGW64 environment, with the
# same presets as the cross build (windows-msys2 and windows-msys2-release inherit
# theirs). MSYS2's MinGW-w64 compilers are on PATH there (/mingw64/bin), under the same
# names as Debian's but without the thread model's suffix: MSYS2's GCC has the posix
# thread model only. Headers and libraries, GoogleTest's among them, come from that
# prefix alone, so that nothing of MSYS2's own POSIX layer (/usr) is taken.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriplet x86_64-w64-mingw32)
find_program(mingwCompiler ${mingwTriplet}-g++ REQUIRED)
get_filename_component(mingwBin ${mingwCompiler} DIRECTORY)
get_filename_component(mingwPrefix ${mingwBin} DIRECTORY)
set(CMAKE_C_COMPILER ${mingwBin}/${mingwTriplet}-gcc)
set(CMAKE_CXX_COMPILER ${mingwCompiler})
set(CMAKE_RC_COMPILER ${mingwBin}/windres)

set(CMAKE_FIND_ROOT_PATH ${mingwPrefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run where they are built: the tests need no Wine (tests/windows/).
set(ROACHLIFE_WINDOWS_NATIVE ON)
