# Shared by tools/run.sh and tools/test.sh: packages, configure and build.
# Source it; it expects to run from anywhere inside the checkout.

LIAISON_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

LIAISON_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-multimedia-dev libcurl4-openssl-dev libicu-dev libboost-regex-dev
  libjpeg62-turbo-dev libfontconfig-dev libx11-dev libxcb1-dev nlohmann-json3-dev libcpp-httplib-dev libmpg123-dev
  libssl-dev libphonenumber-dev libcld2-dev libgtest-dev libgmock-dev libbenchmark-dev libxcb-xtest0-dev microsocks tinyproxy
  xvfb xauth xdotool x11-utils x11-xserver-utils fonts-noto-cjk fonts-noto-color-emoji imagemagick pulseaudio
  clang
  dpkg-dev file desktop-file-utils appstream xclip curl
  mutter xwayland foot qt6-wayland dbus-x11 python3-dbus
  kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 zenity libkf5service-bin systemd
  plasma-wayland-protocols libwayland-dev libwayland-bin
  dbus-daemon libglib2.0-bin gnome-settings-daemon-common
  fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6
)
# The fuzz pass needs the runtime of the release's own clang.
case "$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")" in
  12) LIAISON_PACKAGES+=(libclang-rt-14-dev) ;;
  13) LIAISON_PACKAGES+=(libclang-rt-19-dev) ;;
esac

# Installs whatever is missing; a warm machine skips apt entirely.
liaison_install_packages() {
  local missing=()
  for p in "${LIAISON_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "liaison: all packages present"
    return 0
  fi
  echo "liaison: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# liaison_build <build dir> [extra cmake args...]
liaison_build() {
  local dir=$1; shift
  # A warm compiler cache (a developer's machine, a second CI run) turns a
  # rebuild of unchanged files into copies; a fresh machine builds as before.
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths relative to the checkout, so clones in other folders share it.
    export CCACHE_BASEDIR="$LIAISON_ROOT" CCACHE_NOHASHDIR=true
  fi
  cmake -S "$LIAISON_ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# Starts a private Xvfb on a display number of its own choosing and exports
# DISPLAY. The server picks a number nothing else listens on (-displayfd),
# so two runs side by side, or a run inside a chroot beside one outside it,
# never share a display. The server ends with the calling shell.
liaison_start_xvfb() {
  local answer n=""
  answer=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$answer" >/dev/null 2>&1 &
  LIAISON_XVFB_PID=$!
  trap 'kill $LIAISON_XVFB_PID 2>/dev/null' EXIT
  for _ in $(seq 1 100); do
    n=$(tr -dc '0-9' <"$answer")
    [ -n "$n" ] && break
    kill -0 "$LIAISON_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$answer"
  if [ -z "$n" ]; then
    echo "liaison: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
}
