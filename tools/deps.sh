# Installs the Debian packages the build needs, where they are missing.
# Sourced by run.sh and test.sh.
zelkomat_install_deps() {
    local want=(cmake ninja-build g++ pkg-config libncurses-dev libgtest-dev libvterm-dev "$@")
    local missing=()
    for p in "${want[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        if [ "$(id -u)" -ne 0 ]; then
            echo "Missing packages (${missing[*]}); run this as root or install them first." >&2
            return 1
        fi
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}
