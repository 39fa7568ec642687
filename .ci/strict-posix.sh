#!/usr/bin/env bash
# CI: nothing Linux-only in the POSIX layer. The sources that only a POSIX build
# compiles (console/posix/, game/posix/, random/*Posix.cpp) are
#   1. compiled as strict POSIX.1-2008 with its XSI part (_POSIX_C_SOURCE=200809L,
#      _XOPEN_SOURCE=700, -std=c++20, no GNU or BSD extensions), by g++ and by
#      clang++ 14, warnings as errors, so that a call that only glibc declares fails;
#   2. checked to include only POSIX's own headers and the C++ library's, so that a
#      Linux-only header (<sys/epoll.h>, <linux/...>) fails too.
# Syntax only: nothing is linked or run, and it takes a few seconds.
#
# g++ and clang++ define _GNU_SOURCE for C++ on Linux, because GNU's C++ library needs
# it; these compiles undefine it and take LLVM's C++ library headers (libc++), which do
# without, over glibc's C headers. A GNU-only call is checked to fail first, so that the
# check cannot pass by letting everything through.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
install_missing g++ clang-14 libc++-14-dev

fail() { printf 'strict-posix.sh: %s\n' "$*" >&2; exit 1; }

sources=(console/posix/*.cpp game/posix/*.cpp random/*Posix.cpp)
libcxx=/usr/lib/llvm-14/include/c++/v1
[ -d "$libcxx" ] || fail "no libc++ headers in $libcxx (Debian: libc++-14-dev)"
strict=(-std=c++20 -U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L -D_XOPEN_SOURCE=700
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -I. -fsyntax-only)
compilers=("g++ -nostdinc++ -isystem $libcxx" "clang++-14 -stdlib=libc++")

# ---------------------------------------------------------------- 1. strict compiles
for compiler in "${compilers[@]}"; do
    # shellcheck disable=SC2086  # the compiler's words
    if printf '#include <unistd.h>\nint f(int* ends) { return pipe2(ends, 0); }\n' |
        $compiler "${strict[@]}" -x c++ - 2>/dev/null; then
        fail "$compiler takes pipe2, a GNU extension: the check would let anything through"
    fi
    for source in "${sources[@]}"; do
        # shellcheck disable=SC2086
        $compiler "${strict[@]}" "$source" || fail "$source is not strict POSIX ($compiler)"
    done
    echo "ok: ${sources[*]} as strict POSIX with ${compiler%% *}"
done

# ---------------------------------------------------------------- 2. the headers
# POSIX.1-2008's headers, and <sys/ioctl.h>, which POSIX does not name but every Unix
# has: the window's size comes from its TIOCGWINSZ.
posix_headers=" aio.h arpa/inet.h assert.h complex.h cpio.h ctype.h dirent.h dlfcn.h errno.h
    fcntl.h fenv.h float.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h iconv.h inttypes.h iso646.h
    langinfo.h libgen.h limits.h locale.h math.h monetary.h mqueue.h ndbm.h net/if.h netdb.h
    netinet/in.h netinet/tcp.h nl_types.h poll.h pthread.h pwd.h regex.h sched.h search.h
    semaphore.h setjmp.h signal.h spawn.h stdarg.h stdbool.h stddef.h stdint.h stdio.h
    stdlib.h string.h strings.h stropts.h sys/ipc.h sys/mman.h sys/msg.h sys/resource.h
    sys/select.h sys/sem.h sys/shm.h sys/socket.h sys/stat.h sys/statvfs.h sys/time.h
    sys/times.h sys/types.h sys/uio.h sys/un.h sys/utsname.h sys/wait.h syslog.h tar.h
    termios.h tgmath.h time.h trace.h ulimit.h unistd.h utime.h utmpx.h wchar.h wctype.h
    wordexp.h sys/ioctl.h "
for source in "${sources[@]}"; do
    while read -r header; do
        case "$header" in
            *.h) [[ "$posix_headers" == *" $header "* ]] ||
                     fail "$source includes <$header>, which POSIX does not have" ;;
            */*) fail "$source includes <$header>, which is neither POSIX's nor C++'s" ;;
        esac  # a name without .h is the C++ library's
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$source")
done
echo "ok: ${sources[*]} include only POSIX and C++ headers"
