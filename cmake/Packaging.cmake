# Installing the game and packaging it.
#
#   cmake --install build/release --prefix /usr/local
#       bin/roachlife, share/man/man6/roachlife.6.gz and share/doc/roachlife/LICENSE;
#       building the roachlife target alone (make play) builds all that it installs
#   -DROACHLIFE_GAMES_LAYOUT=ON
#       games/roachlife instead of bin/, as in /usr/games
#   -DROACHLIFE_DEBIAN_DOCS=ON
#       share/doc/roachlife/copyright and changelog.gz instead of LICENSE, as Debian
#       wants, and the player's README for the package (packaging/readme/, Python 3)
#   cpack --preset package (make package)
#       build/pkg/roachlife_<version>_<arch>.deb
#
# The release archives of `make dist` are put together by packaging/dist.sh.
#
#   -DROACHLIFE_FULL_RELRO=ON   (preset package) -z relro -z now, where the linker takes them
#   -DROACHLIFE_STATIC=ON       (preset static) the game linked statically, where it can be
#
# Where the C and C++ runtimes are linked into the game (ROACHLIFE_STATIC, and every
# MinGW build), the linker writes a map, roachlife.map beside the game: which members
# of which libraries went in, from which packages' notices the release takes (see
# packaging/notices.py).
#
# Included from the top-level CMakeLists.txt once the roachlife target exists.

# ---------------------------------------------------------------- linking
# Both are GNU ld's (and lld's) options: each is passed only where the linker takes it,
# so that another toolchain, such as Apple's, whose linker has no -z and no static C
# library, configures and links the game with its own defaults.
include(CheckLinkerFlag)
option(ROACHLIFE_FULL_RELRO "Link with -z relro -z now, where the linker takes them" OFF)
if(ROACHLIFE_FULL_RELRO)
    check_linker_flag(CXX "LINKER:-z,relro,-z,now" ROACHLIFE_LINKER_TAKES_RELRO)
    if(ROACHLIFE_LINKER_TAKES_RELRO)
        target_link_options(roachlife PRIVATE "LINKER:-z,relro,-z,now")
    else()
        message(STATUS "The linker takes no -z relro -z now: the game is linked without them")
    endif()
endif()
option(ROACHLIFE_STATIC "Link the game statically, where the toolchain can" OFF)
if(ROACHLIFE_STATIC)
    check_linker_flag(CXX -static ROACHLIFE_LINKER_TAKES_STATIC)
    if(ROACHLIFE_LINKER_TAKES_STATIC)
        target_link_options(roachlife PRIVATE -static "LINKER:-Map=${CMAKE_BINARY_DIR}/roachlife.map")
    else()
        message(WARNING "This toolchain cannot link a static program: the game is linked "
                        "dynamically")
    endif()
endif()

if(MINGW)
    # The top-level CMakeLists.txt links MinGW's runtimes in.
    target_link_options(roachlife PRIVATE "LINKER:-Map=${CMAKE_BINARY_DIR}/roachlife.map")
endif()

option(ROACHLIFE_GAMES_LAYOUT "Install the game to games/ instead of bin/ (as in /usr/games)" OFF)
if(ROACHLIFE_GAMES_LAYOUT)
    # A normal variable, so that it wins over the cache entry GNUInstallDirs makes.
    set(CMAKE_INSTALL_BINDIR games)
endif()
include(GNUInstallDirs)

# Directories made by the install get the usual rights whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS roachlife RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)

# The manual page goes in compressed where gzip is at hand (Debian wants it so),
# plain elsewhere; man reads both.
set(ROACHLIFE_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/man/roachlife.6)
find_program(ROACHLIFE_GZIP gzip)
if(ROACHLIFE_GZIP)
    set(compressed_man_page ${CMAKE_CURRENT_BINARY_DIR}/man/roachlife.6.gz)
    # -n keeps the name and time stamp out, so the same page always makes the same bytes.
    add_custom_command(
        OUTPUT ${compressed_man_page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
        COMMAND ${ROACHLIFE_GZIP} -9 -n -c ${ROACHLIFE_MAN_PAGE} > ${compressed_man_page}
        DEPENDS ${ROACHLIFE_MAN_PAGE}
        COMMENT "Compressing the manual page"
        VERBATIM)
    add_custom_target(roachlife_man_page ALL DEPENDS ${compressed_man_page})
    # Built with the game, so that an install after building the game alone finds it.
    add_dependencies(roachlife roachlife_man_page)
    install(FILES ${compressed_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
else()
    install(FILES ${ROACHLIFE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
endif()

# The manual page names the version; it is checked here so that the project's version
# stays the one place to change.
file(STRINGS ${ROACHLIFE_MAN_PAGE} man_title REGEX "^\\.TH ")
if(NOT man_title MATCHES "\"roachlife ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "man/roachlife.6: the .TH line must name \"roachlife ${PROJECT_VERSION}\"")
endif()

set(ROACHLIFE_PACKAGE_MAINTAINER "roachlife developers <roachlife@example.org>"
    CACHE STRING "Maintainer named in the packages: Name <address>")
if(NOT ROACHLIFE_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "ROACHLIFE_PACKAGE_MAINTAINER must read \"Name <address>\", "
                        "not \"${ROACHLIFE_PACKAGE_MAINTAINER}\"")
endif()

# ---------------------------------------------------------------- licence and changelog
option(ROACHLIFE_DEBIAN_DOCS "Install Debian's copyright file and changelog.gz instead of LICENSE" OFF)
set(ROACHLIFE_DEBIAN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian)
if(ROACHLIFE_DEBIAN_DOCS)
    if(NOT ROACHLIFE_GZIP)
        message(FATAL_ERROR "The Debian changelog is installed compressed: install gzip")
    endif()
    # The changelog's newest entry must be this version.
    file(STRINGS ${ROACHLIFE_DEBIAN_DIR}/changelog.in changelog_top LIMIT_COUNT 1)
    if(NOT changelog_top MATCHES "^roachlife \\(${PROJECT_VERSION}\\) ")
        message(FATAL_ERROR "packaging/debian/changelog.in: the first entry must be for "
                            "version ${PROJECT_VERSION}, not: ${changelog_top}")
    endif()
    configure_file(${ROACHLIFE_DEBIAN_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
    set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
    add_custom_command(
        OUTPUT ${changelog_gz}
        COMMAND ${ROACHLIFE_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog > ${changelog_gz}
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
        COMMENT "Compressing the Debian changelog"
        VERBATIM)
    # The package's README, for a player of the installed game (/usr/games, man roachlife).
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(player_readme ${CMAKE_CURRENT_BINARY_DIR}/debian/README)
    file(GLOB readme_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/readme/*
         ${CMAKE_CURRENT_SOURCE_DIR}/doc/*.txt)
    add_custom_command(
        OUTPUT ${player_readme}
        COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/packaging/readme.py --edition deb
                --version ${PROJECT_VERSION} --out ${player_readme}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/readme.py ${readme_sources}
        COMMENT "Writing the package's README"
        VERBATIM)
    add_custom_target(roachlife_debian_docs ALL DEPENDS ${changelog_gz} ${player_readme})
    add_dependencies(roachlife roachlife_debian_docs)
    install(FILES ${ROACHLIFE_DEBIAN_DIR}/copyright ${changelog_gz} ${player_readme}
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
else()
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
endif()

# ---------------------------------------------------------------- CPack

set(CPACK_PACKAGE_NAME roachlife)
set(CPACK_PACKAGE_VENDOR "the roachlife developers")
set(CPACK_PACKAGE_CONTACT "${ROACHLIFE_PACKAGE_MAINTAINER}")
# Debian wants a synopsis without a leading article.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "text game of a cockroach's life in a kitchen, one trip for food a day")
# Lines of at most 72 columns, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "You are a cockroach in a kitchen, and every day you make one trip for\n"
    "food. Each morning tells how big the colony is, how hungry you are and\n"
    "where in the kitchen you are now. Where there is food you may stop to\n"
    "eat it, and then a giant enemy may show up. Hunger grows on every day\n"
    "without a meal, and when the roach dies the game tells how many trips\n"
    "it lasted and what kind of roach it was.\n"
    "\n"
    "The game runs in any terminal, in upper-case text. Answers are typed\n"
    "lines, edited in place, or come from a pipe or a file, so that a\n"
    "program can play it too.")
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
else()
    set(CPACK_GENERATOR ZIP)
endif()

# Debian: roachlife_<version>_<arch>.deb, with the dependencies worked out from the
# binary by dpkg-shlibdeps (from dpkg-dev; it needs the `file` command too).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROACHLIFE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
