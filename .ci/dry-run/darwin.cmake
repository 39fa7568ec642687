# Configuring the macOS presets on Linux, as a check (.ci/presets.sh): clang 14 told to
# target macOS, its compiler checks compiling without linking, since there is no
# Apple SDK or linker here. Nothing configured with it builds.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET arm64-apple-macos11)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_OSX_SYSROOT /)
