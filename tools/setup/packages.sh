# Debian packages for the set-up scripts beside this file (sourced by them).
#
#   need_packages PACKAGE...   installs those that are missing; fails where
#                              one cannot be had
#   want_packages PACKAGE...   the same, but a package that cannot be had
#                              is named in a notice and left out
#
# apt-get runs as root or through sudo, and only when a package is missing;
# its list of packages is brought up to date once.

apt_updated=

apt_get() {
  if [ "$(id -u)" = 0 ]; then
    apt-get "$@"
  elif command -v sudo >/dev/null; then
    sudo apt-get "$@"
  else
    echo "setup: apt-get needs root or sudo" >&2
    return 1
  fi
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

install_one() {
  installed "$1" && return 0
  command -v apt-get >/dev/null || return 1
  if [ -z "$apt_updated" ]; then
    apt_get update -qq >/dev/null 2>&1 || true
    apt_updated=1
  fi
  echo "setup: installing $1"
  DEBIAN_FRONTEND=noninteractive apt_get install -y -qq "$1" >/dev/null 2>&1
}

need_packages() {
  for package in "$@"; do
    install_one "$package" || { echo "setup: the Debian package $package is needed and could not be installed" >&2; return 1; }
  done
}

want_packages() {
  for package in "$@"; do
    install_one "$package" || echo "notice: the Debian package $package could not be installed; what needs it is left out"
  done
}
