# Sourced by the CI scripts: install_missing PACKAGE... installs, with apt, those of
# the Debian packages that this machine lacks, and nothing when it has them all.
#
# Only in CI (CI set, as CI sets it) or when asked to (ROACHLIFE_INSTALL=1): on a
# developer's machine it installs nothing, and stops with the apt-get line to run.
install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ -z "${CI:-}" ] && [ "${ROACHLIFE_INSTALL:-}" != 1 ]; then
        echo "missing Debian packages: ${missing[*]}" >&2
        echo "install them with:  sudo apt-get install ${missing[*]}" >&2
        echo "(or run again with ROACHLIFE_INSTALL=1 to have them installed)" >&2
        exit 1
    fi
    echo "== installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    update_package_lists
    # Another apt on the machine holds the lock for a while: wait for it.
    apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# apt-get update, once in a process and the scripts it starts. It waits for no lock:
# DPkg::Lock::Timeout is dpkg's, and the package lists have a lock of their own, which
# another apt (a fresh machine's daily update, say) holds for a while. While it is
# held the update is tried again, for as long as an install waits for its lock.
update_package_lists() {
    [ -z "${ROACHLIFE_APT_LISTS_UPDATED:-}" ] || return 0
    local waited=0 errors
    until errors=$(LC_ALL=C apt-get update -qq 2>&1 >/dev/null); do
        if [[ "$errors" != *"Could not get lock"* ]] || [ "$waited" -ge 300 ]; then
            printf '%s\n' "$errors" >&2
            return 1
        fi
        sleep 5
        waited=$((waited + 5))
    done
    [ -z "$errors" ] || printf '%s\n' "$errors" >&2
    export ROACHLIFE_APT_LISTS_UPDATED=1
}

# glibc-source at exactly the version of the libc6-dev that the static Linux game is
# linked with (packaging/dist.sh puts it in the release). Where the archive no longer
# has that version (a machine older than the archive's updates), both are brought to
# the archive's version together.
install_glibc_source() {
    local linked newest
    linked=$(dpkg-query -W -f '${Version}' libc6-dev)
    [ "$(dpkg-query -W -f '${Version}' glibc-source 2>/dev/null)" != "$linked" ] || return 0
    if [ -n "${CI:-}" ] || [ "${ROACHLIFE_INSTALL:-}" = 1 ]; then
        update_package_lists
        if ! apt-cache madison glibc-source | awk '{ print $3 }' | grep -qxF "$linked"; then
            newest=$(apt-cache policy libc6-dev | awk '/Candidate:/ { print $2 }')
            install_missing "libc6-dev=$newest" "glibc-source=$newest"
            return
        fi
    fi
    install_missing "glibc-source=$linked"
}

# What make dist needs (ROACHLIFE_DIST_WEB=prebuilt: all but the web build), and
# lintian, groff and man for .ci/package.sh's checks of what it makes.
install_dist_tools() {
    install_missing make cmake ninja-build g++ g++-mingw-w64-x86-64 dpkg-dev file gzip \
        groff-base man-db python3 lintian
    [ "${ROACHLIFE_DIST_WEB:-}" = prebuilt ] || install_web_build  # make dist builds the page
    install_glibc_source  # the static Linux game's C library goes with its source
}

# What the test suite needs (make test, and make asan, which runs it all again): make
# and the build, tmux, dash and ps for the terminal tests, Xvfb, xterm and xdotool for
# the xterm test, ncurses-term for the terminals' key strings (their terminfo entries).
# (A bare Debian, such as a container's, has neither make nor ps.)
test_suite_packages=(make cmake ninja-build g++ libgtest-dev tmux dash procps python3
                     xvfb xterm xdotool imagemagick ncurses-term)

# What make web needs: Emscripten with binaryen and acorn, GoogleTest's sources, node
# and npm.
install_web_build() {
    install_missing make cmake ninja-build g++ googletest emscripten binaryen node-acorn nodejs
    # A node from elsewhere brings its own npm; Debian's npm would want Debian's node.
    command -v npm >/dev/null || install_missing npm
}
