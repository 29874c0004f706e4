#!/bin/sh
# Every test from a fresh clone: installs what the tests and the tools use,
# builds everything in build/ and runs every test. A package that cannot be
# had is named in a notice; what needs it is left out or skipped, and the
# rest still passes.
#
#   tools/setup/tests.sh [--without "PACKAGE..."] [BUILD_DIR]
#
# --without tries the build as it is where those optional packages cannot be
# had: they are not installed, configure is told not to look for their
# libraries, and the tests run with a PATH that lacks their programs (for
# nlohmann-json3-dev, libncurses-dev, chromium, neovim, vim, emacs-nox,
# mandoc, tmux, tidy). Emacs's tests need elpa-eglot too.
set -eu
cd "$(dirname "$0")/../.."
. tools/setup/packages.sh

without=
if [ "${1-}" = --without ]; then
  without=$2
  shift 2
fi
build=${1:-build}

is_without() {
  case " $without " in *" $1 "*) return 0 ;; esac
  return 1
}

need_packages g++ cmake make libgtest-dev
optional=
for package in ninja-build emscripten nlohmann-json3-dev libncurses-dev mandoc neovim vim emacs-nox elpa-eglot elpa-lsp-mode tmux chromium tidy python3 python3-pytest pkgconf strace; do
  is_without "$package" || optional="$optional $package"
done
# The Python package: pip into a venv with Debian's setuptools, its type hints.
for package in python3-venv python3-setuptools python3-wheel mypy; do
  is_without "$package" || optional="$optional $package"
done
# npm fetches axe-core for the accessibility check; a Node.js that brings
# its own npm needs no package of it.
command -v npm >/dev/null || is_without npm || optional="$optional npm"
# shellcheck disable=SC2086
want_packages $optional

configure=
is_without nlohmann-json3-dev && configure="$configure -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON"
is_without libncurses-dev && configure="$configure -DCMAKE_DISABLE_FIND_PACKAGE_Curses=ON"
if [ -n "$without" ]; then
  # A PATH of links to every program but those of the packages left out.
  # Configure looks in the system's folders too: it is told that the
  # programs are not there.
  hidden=
  is_without chromium && hidden="$hidden chromium" && configure="$configure -DHELPC_CHECK_chromium=OFF"
  is_without neovim && hidden="$hidden nvim" && configure="$configure -DHELPC_NVIM=OFF -DHELPC_CHECK_nvim=OFF"
  is_without vim && hidden="$hidden vim vim.basic" && configure="$configure -DHELPC_VIM=OFF"
  is_without emacs-nox && hidden="$hidden emacs" && configure="$configure -DHELPC_EMACS=OFF"
  is_without mandoc && hidden="$hidden mandoc" && configure="$configure -DHELPC_MANDOC=OFF"
  is_without tmux && hidden="$hidden tmux" && configure="$configure -DHELPC_CHECK_tmux=OFF"
  is_without tidy && hidden="$hidden tidy" && configure="$configure -DHELPC_CHECK_tidy=OFF"
  path="$PWD/$build/path-without"
  rm -rf "$path" && mkdir -p "$path"
  old_ifs=$IFS
  IFS=:
  for folder in $PATH; do
    [ -d "$folder" ] || continue
    for program in "$folder"/*; do
      name=${program##*/}
      case " $hidden " in *" $name "*) continue ;; esac
      [ -x "$program" ] && [ ! -e "$path/$name" ] && ln -s "$program" "$path/$name"
    done
  done
  IFS=$old_ifs
  PATH=$path
  export PATH
  rm -f "$build/CMakeCache.txt"
fi

# shellcheck disable=SC2086
cmake -S . -B "$build" $configure ${HELPC_CONFIGURE-}
cmake --build "$build" -j4
ctest --test-dir "$build" --output-on-failure -j4
