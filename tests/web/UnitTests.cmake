# The unit tests compiled to WebAssembly and run under node (the toolchain makes node
# the emulator), with GoogleTest built from source.

# Threads are left out: the page's program has none.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/../support/GoogleTestFromSource.cmake)

# Under node a .wasm beside the script would be fetched, which node cannot do from a
# path; inside the script it is not. The fixtures are read from the host's files.
add_link_options(-sENVIRONMENT=node -sSINGLE_FILE=1 -sNODERAWFS=1)
