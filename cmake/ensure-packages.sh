# Sourced by ./play and ./test: installs the Debian packages of cmake/packages.txt that are missing.
# Checks each one first, so a machine that has them all makes no apt call at all.

graze_ensure_packages() {
    local list="$1/cmake/packages.txt"
    local missing=() pkg status
    while read -r pkg; do
        pkg="${pkg%%#*}"
        pkg="${pkg//[[:space:]]/}"
        [[ -z "$pkg" ]] && continue
        status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
        [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
    done <"$list"
    ((${#missing[@]} == 0)) && return 0

    local sudo=()
    if ((EUID != 0)); then
        if ! command -v sudo >/dev/null; then
            echo "error: missing packages (${missing[*]}) and no sudo to install them; install them as root" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # The package lists may be absent or stale on a fresh machine; refresh them once.
    "${sudo[@]}" apt-get update -q || { echo "error: apt-get update failed" >&2; return 1; }
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" || {
        echo "error: could not install: ${missing[*]}" >&2
        return 1
    }
}
