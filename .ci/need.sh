# shellcheck shell=bash
# Sourced by the CI scripts and bench/run.sh: installs from Debian's apt what
# a clean machine lacks. A script names what it needs, then installs it:
#
#   need_command cmake cmake        # the packages, when the command is missing
#   need_package libgtest-dev       # the packages that dpkg does not have
#   need_file /usr/bin/time time    # the packages, when the file is missing
#   need_glob '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' \
#     libclang-rt-14-dev            # the packages, when nothing matches
#   install_needed                  # fails when it cannot install
#
# Root is root or sudo -n, the same way everywhere: as_root runs a command
# as root, can_be_root tells whether it can.

needed=()

need_command() {
  command -v "$1" >/dev/null 2>&1 || needed+=("${@:2}")
}

need_package() {
  local package
  for package; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'ok installed' || needed+=("$package")
  done
}

need_file() {
  [ -e "$1" ] || needed+=("${@:2}")
}

need_glob() {
  compgen -G "$1" >/dev/null || needed+=("${@:2}")
}

# What every build needs: CMake, Ninja and a C++ compiler.
need_build_tools() {
  need_command cmake cmake
  need_command ninja ninja-build
  need_command g++ g++
}

can_be_root() {
  [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo -n "$@"
  fi
}

# Installs what the need_ calls found missing; returns 1 when it cannot.
install_needed() {
  [ ${#needed[@]} -gt 0 ] || return 0
  if ! can_be_root; then
    echo "cannot install ${needed[*]}: that needs root or sudo -n" >&2
    return 1
  fi
  echo "installing ${needed[*]}" >&2
  as_root apt-get update -qq || return 1
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq "${needed[@]}" || return 1
  needed=()
}
