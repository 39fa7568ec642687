# The web edition (an Emscripten build, `make web`):
#   build/web/roachlife-node.js   the game as a stream program for node, its .wasm inside
#   build/web/site/               the page: index.html, roachlife.js and .wasm, xterm.js,
#                                 the style sheets, the favicon and icons, the web app
#                                 manifest and the service worker that keeps them all
#                                 for playing offline, for any static host, with the
#                                 game's licence and the third-party notices
#   build/web/roachlife.html      the same page as one file, to open from disk
# Waiting for a key suspends the program with Asyncify, so the page's event loop runs
# meanwhile without a worker or any special headers from the server.

# console/web/WebTerminal.js relies on Emscripten's internals (Asyncify.state and
# Asyncify.State.Rewinding), and the stack's size below has 3.1.6's name (TOTAL_STACK,
# later STACK_SIZE): both were checked against this version only, so another one must be
# checked again before it builds the game.
set(ROACHLIFE_EMSCRIPTEN_CHECKED 3.1.6)
if(NOT EMSCRIPTEN_VERSION VERSION_EQUAL ROACHLIFE_EMSCRIPTEN_CHECKED)
    message(FATAL_ERROR "Emscripten ${EMSCRIPTEN_VERSION} is not the version the web edition was "
        "checked against (${ROACHLIFE_EMSCRIPTEN_CHECKED}): check Asyncify's internals in "
        "console/web/WebTerminal.js and the stack size's name in cmake/Web.cmake against it, then "
        "change ROACHLIFE_EMSCRIPTEN_CHECKED there.")
endif()

# emcc's JavaScript passes need Debian's acorn, which node does not find by itself.
set(ROACHLIFE_NODE_PATH /usr/share/nodejs CACHE PATH "Where node finds acorn for emcc")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=${ROACHLIFE_NODE_PATH}")

set(webLibraries ${CMAKE_SOURCE_DIR}/console/web/WebTerminal.js
    ${CMAKE_SOURCE_DIR}/game/web/WebDecimalConversion.js ${CMAKE_SOURCE_DIR}/random/ClockWeb.js)
foreach(library ${webLibraries})
    target_link_options(roachlife_core INTERFACE "SHELL:--js-library ${library}")
endforeach()
set_property(TARGET roachlife_core APPEND PROPERTY INTERFACE_LINK_DEPENDS ${webLibraries})
# The imports that wait; under node the stream's reads and writes wait too, when it is
# not ready. Asyncify's own analysis instruments every function that can reach them,
# directly or through a pointer, whatever the optimiser made of the code: a list of
# names cannot keep up with it (built for size, the terminal's writes went through a
# function binaryen made by merging two, named by no such list), and in the page it
# instruments fewer functions than the list of all the game's did.
target_link_options(roachlife_core INTERFACE -sASYNCIFY
    "-sASYNCIFY_IMPORTS=['roachlife_web_wait_keys','roachlife_web_beep','roachlife_web_send','roachlife_web_read_input']"
    -sALLOW_MEMORY_GROWTH=1)
# The game's stack is set, not left to the toolchain: Emscripten's default went from
# 5 MiB (3.1.6) to 64 KiB in later releases, and a game that fitted the one crashed in
# the other. It is the smaller one, so that what the tests play is what any release
# builds, and nothing large goes on the stack. The unit tests keep the default.
set(gameStack -sTOTAL_STACK=65536)
# The stream program: `node build/web/roachlife-node.js < answers > out`.
set_target_properties(roachlife PROPERTIES OUTPUT_NAME roachlife-node)
target_link_options(roachlife PRIVATE ${gameStack})
target_link_options(roachlife PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)

# The node game again, its own copy of the game compiled and linked unoptimised and with
# Asyncify's assertions (a function left uninstrumented that unwinds stops the game),
# for make web-test's stream tests to play too: a game that plays at one level only, or
# waits through a function Asyncify did not instrument, is caught.
get_target_property(coreSources roachlife_core SOURCES)
get_target_property(coreLinkOptions roachlife_core INTERFACE_LINK_OPTIONS)
add_library(roachlife_core_unoptimised STATIC ${coreSources})
target_include_directories(roachlife_core_unoptimised PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(roachlife_core_unoptimised PRIVATE -O0)
target_link_libraries(roachlife_core_unoptimised PRIVATE roachlife_warnings)
add_executable(roachlife_node_unoptimised EXCLUDE_FROM_ALL main.cpp)
set_property(TARGET roachlife_node_unoptimised APPEND PROPERTY LINK_DEPENDS ${webLibraries})
target_link_libraries(roachlife_node_unoptimised PRIVATE roachlife_core_unoptimised
    roachlife_warnings)
target_link_options(roachlife_node_unoptimised PRIVATE ${coreLinkOptions} ${gameStack} -O0
    -sASSERTIONS -sENVIRONMENT=node -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)
set_target_properties(roachlife_node_unoptimised PROPERTIES OUTPUT_NAME roachlife-node
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/unoptimised)

# The page's program, and the same with its .wasm inside for the single file.
add_executable(roachlife_page main.cpp)
add_executable(roachlife_single main.cpp)
foreach(page roachlife_page roachlife_single)
    target_link_libraries(${page} PRIVATE roachlife_core roachlife_warnings)
    # The page starts main itself, as an async call whose promise tells when the game
    # has ended: main returns only after many waits, long after the first call unwound.
    target_link_options(${page} PRIVATE ${gameStack} -sENVIRONMENT=web -sINVOKE_RUN=0
        "-sEXPORTED_RUNTIME_METHODS=['ccall']")
endforeach()
# The page's program as small as the toolchain makes it, without losing a check: built
# for size (the game spends its time waiting for keys), optimised across files at the
# link, with the small allocator, without C++ exceptions and RTTI (nothing in the game
# throws or asks an object's type, and a throw aborts the program either way), and a
# runtime that reads only the settings page.js gives it and decodes text one way. The
# node game is linked at the same level, so that its tests play the page's code.
set(webOptimisation -Oz)
target_link_options(roachlife PRIVATE ${webOptimisation})
target_compile_options(roachlife_core PUBLIC ${webOptimisation} -flto -fno-exceptions -fno-rtti)
foreach(page roachlife_page roachlife_single)
    target_link_options(${page} PRIVATE ${webOptimisation} -flto -Wl,--lto-O2 -sMALLOC=emmalloc
        -sTEXTDECODER=2 -sDYNAMIC_EXECUTION=0
        "-sINCOMING_MODULE_JS_API=['instantiateWasm','onRuntimeInitialized','quit','onAbort']")
endforeach()
set_target_properties(roachlife_page PROPERTIES OUTPUT_NAME roachlife
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page)
set_target_properties(roachlife_single PROPERTIES OUTPUT_NAME roachlife-single
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page)
target_link_options(roachlife_single PRIVATE -sSINGLE_FILE=1)

# xterm.js and its fit add-on, as the committed package-lock.json pins them; installed in
# the build folder, with no package's install scripts run.
set(npmFolder ${CMAKE_BINARY_DIR}/npm)
set(npmStamp ${npmFolder}/node_modules/.package-lock.json)
add_custom_command(OUTPUT ${npmStamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${npmFolder}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/package.json
            ${CMAKE_SOURCE_DIR}/web/package-lock.json ${npmFolder}
    COMMAND npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${npmFolder}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
    COMMENT "Installing xterm.js with npm ci")

# What the page's tests and benchmarks drive the browsers with (puppeteer-core, which
# brings no browser, and axe-core), pinned by tests/web/package-lock.json and installed
# the same way, for `make web-test` and `make bench` only: the page never ships them.
set(testNpmFolder ${CMAKE_BINARY_DIR}/test-npm)
set(testNpmStamp ${testNpmFolder}/node_modules/.package-lock.json)
add_custom_command(OUTPUT ${testNpmStamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${testNpmFolder}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tests/web/package.json
            ${CMAKE_SOURCE_DIR}/tests/web/package-lock.json ${testNpmFolder}
    COMMAND npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${testNpmFolder}
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/package.json ${CMAKE_SOURCE_DIR}/tests/web/package-lock.json
    COMMENT "Installing the browser tests' packages with npm ci")
add_custom_target(roachlife_web_test_packages DEPENDS ${testNpmStamp})

# The licences of what the page ships that is not the game's own: xterm.js and its fit
# add-on from npm, and Emscripten's runtime and C library in the program.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(notices ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
add_custom_command(OUTPUT ${notices}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/notices.py web
            --npm ${npmFolder}/node_modules --dependencies ${CMAKE_SOURCE_DIR}/web/package.json
            --emscripten ${EMSCRIPTEN_ROOT_PATH} --version ${PROJECT_VERSION} --out ${notices}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/notices.py ${npmStamp} ${CMAKE_SOURCE_DIR}/web/package.json
    COMMENT "Writing the web edition's third-party notices")

# build/web/site/ and build/web/roachlife.html.
file(GLOB pageSources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.css
     ${CMAKE_SOURCE_DIR}/web/*.js ${CMAKE_SOURCE_DIR}/web/*.svg ${CMAKE_SOURCE_DIR}/web/*.png
     ${CMAKE_SOURCE_DIR}/web/*.webmanifest)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site/index.html ${CMAKE_BINARY_DIR}/roachlife.html
    COMMAND env NODE_PATH=${ROACHLIFE_NODE_PATH} ${Python3_EXECUTABLE}
            ${CMAKE_SOURCE_DIR}/web/assemble.py --page ${CMAKE_BINARY_DIR}/page
            --xterm ${npmFolder}/node_modules --licence ${CMAKE_SOURCE_DIR}/LICENSE
            --notices ${notices} --emscripten ${EMSCRIPTEN_ROOT_PATH} --version ${PROJECT_VERSION}
            --out ${CMAKE_BINARY_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/assemble.py ${pageSources} ${npmStamp} ${CMAKE_SOURCE_DIR}/LICENSE
            ${notices} roachlife_page roachlife_single
    COMMENT "Putting the page together in build/web/site and build/web/roachlife.html")
add_custom_target(roachlife_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site/index.html)
