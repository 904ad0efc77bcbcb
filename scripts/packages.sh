# shellcheck shell=bash
# Sourced by ./play, ./test and scripts/bench: the Debian packages the build needs, and an installer that adds
# only the ones missing. A new dependency goes into one of the groups below and nowhere else.

CROWN_PACKAGES=(
    # Compilers and build tools.
    build-essential g++ cmake ninja-build pkg-config
    # Libraries the engine links.
    libsqlite3-dev nlohmann-json3-dev libfmt-dev librecast-dev libbullet-dev libenet-dev
    # Window, drawing, text and sound: SDL2 with its font library, the GLES 3 header the renderer declares
    # OpenGL with, Mesa's EGL and software renderer for offscreen screenshots, the PNG writer and its deflate,
    # the font.
    libsdl2-dev libsdl2-ttf-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libstb-dev zlib1g-dev
    fonts-dejavu-core
    # Tests and benchmarks, and the formatter ./test checks every source with.
    libgtest-dev libgmock-dev libbenchmark-dev clang-format
    # The libFuzzer targets are built with clang.
    clang libclang-rt-14-dev
)

# Prints the packages of the arguments that dpkg does not list as installed, one a line.
crown_missing_packages() {
    local pkg
    for pkg in "$@"; do
        # A multi-arch package prints one status per architecture; any installed one will do.
        if ! dpkg-query -W -f='${db:Status-Status}\n' "$pkg" 2>/dev/null | grep -qx installed; then
            printf '%s\n' "$pkg"
        fi
    done
}

# Installs whatever of CROWN_PACKAGES is missing, without questions, so it also works unattended in CI.
# Returns non-zero with a message when it cannot.
crown_install_missing() {
    local missing
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "crownmarch: dpkg-query not found; this script installs packages on Debian only." >&2
        echo "crownmarch: make sure these are installed: ${CROWN_PACKAGES[*]}" >&2
        return 1
    fi
    mapfile -t missing < <(crown_missing_packages "${CROWN_PACKAGES[@]}")
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    echo "crownmarch: installing missing packages: ${missing[*]}"

    local -a asRoot=()
    if (($(id -u) != 0)); then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "crownmarch: not root and sudo is not available; as root run:" >&2
            echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
            return 1
        fi
        asRoot=(sudo)
    fi
    # sudo drops most of the environment, so the setting travels through env.
    local -a apt=("${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q)
    if ! "${apt[@]}" update; then
        echo "crownmarch: apt-get update failed" >&2
        return 1
    fi
    if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
        echo "crownmarch: apt-get install failed for: ${missing[*]}" >&2
        return 1
    fi

    mapfile -t missing < <(crown_missing_packages "${missing[@]}")
    if ((${#missing[@]} != 0)); then
        echo "crownmarch: still not installed after apt-get: ${missing[*]}" >&2
        return 1
    fi
}
