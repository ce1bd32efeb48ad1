# Shared set-up of the launcher and the scripts: system packages, the
# project's virtual environment with ROOT, the build, and the environment a
# ROOT session needs to find the library. Sourced, not run.

TOP=${TOP:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
ROOT_PIN="ROOT==0.1a12"
# The tests read the CSV exports back with pandas as users would.
PANDAS_PIN="pandas==2.3.3"
# The statistics on a Dask cluster run on ROOT's distributed RDataFrame.
DASK_PINS=("dask==2026.11.0" "distributed==2026.11.0")
VENV="$TOP/.venv"
BUILD_DIR=${QUORVEL_BUILD_DIR:-$TOP/build}

# Debian packages: compiler and build tools, the MariaDB client library and
# server, OpenSSL's libcrypto for the file digests, X libraries ROOT's wheel
# loads, an X server with its core fonts, GoogleTest, the tools the tests use
# to look at output, clang with the libFuzzer runtime for the fuzz targets,
# and openssl for the TLS test's certificates.
SYSTEM_PACKAGES=(g++ make cmake pkg-config python3 python3-venv python3-pip
   libmariadb-dev libssl-dev mariadb-server mariadb-client
   libx11-6 libxpm4 libxft2 libxext6 libfontconfig1 libfreetype6
   xvfb xauth x11-utils xfonts-base xfonts-75dpi xfonts-100dpi
   libgtest-dev ghostscript poppler-utils imagemagick xdotool
   clang libclang-rt-14-dev openssl)

quorvel_log() { echo "quorvel: $*" >&2; }

quorvel_missing_packages() {
   local missing=() p
   for p in "${SYSTEM_PACKAGES[@]}"; do
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
   done
   echo "${missing[@]:-}"
}

# The package manager's lock files (QUORVEL_APT_LOCKS, blank-separated; a
# test names lock files of its own) and how long the set-up waits for another
# package manager holding one of them (QUORVEL_APT_LOCK_SECONDS).
QUORVEL_APT_LOCKS=${QUORVEL_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}
QUORVEL_APT_LOCK_SECONDS=${QUORVEL_APT_LOCK_SECONDS:-300}

# Prints the first of the lock files that a process holds a lock on, from the
# kernel's list of locks (readable without root; a waiter holds nothing).
quorvel_held_package_lock() {
   local f key
   for f in $QUORVEL_APT_LOCKS; do
      [ -e "$f" ] || continue
      key=$(stat -L -c '%Hd %Ld %i' "$f" | { read -r major minor inode; printf '%02x:%02x:%s' "$major" "$minor" "$inode"; })
      if awk -v key="$key" '$2 != "->" && $6 == key { held = 1 } END { exit !held }' /proc/locks; then
         echo "$f"
         return 0
      fi
   done
   return 1
}

# Waits while another package manager (apt-get, an unattended upgrade) holds
# a lock, saying so once; fails after QUORVEL_APT_LOCK_SECONDS.
quorvel_wait_for_package_lock() {
   local held waited=0
   held=$(quorvel_held_package_lock) || return 0
   quorvel_log "another package manager holds $held: waiting up to ${QUORVEL_APT_LOCK_SECONDS}s for it to finish"
   while held=$(quorvel_held_package_lock); do
      if [ "$waited" -ge "$QUORVEL_APT_LOCK_SECONDS" ]; then
         quorvel_log "$held is still held after ${QUORVEL_APT_LOCK_SECONDS}s: no packages installed; run again when the other package manager is done"
         return 1
      fi
      sleep 1
      waited=$((waited + 1))
   done
}

quorvel_system_packages() {
   local missing
   missing=$(quorvel_missing_packages)
   [ -z "$missing" ] && return 0
   local sudo=""
   if [ "$(id -u)" != 0 ]; then
      command -v sudo >/dev/null || { quorvel_log "need root or sudo to install: $missing"; return 1; }
      sudo="sudo"
   fi
   quorvel_log "installing Debian packages: $missing"
   # A package manager that starts between the wait and apt-get is waited
   # for by apt-get itself.
   local wait=(-o "DPkg::Lock::Timeout=$QUORVEL_APT_LOCK_SECONDS")
   quorvel_wait_for_package_lock && $sudo apt-get "${wait[@]}" update -qq || return 1
   # shellcheck disable=SC2086
   quorvel_wait_for_package_lock &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq --no-install-recommends $missing >/dev/null
}

quorvel_python() {
   # A python3 with venv support: the machine's, or Debian's when that lacks it.
   local py
   for py in python3 /usr/bin/python3; do
      if command -v "$py" >/dev/null && "$py" -c 'import venv, ensurepip' 2>/dev/null; then
         echo "$py"; return 0
      fi
   done
   echo /usr/bin/python3
}

quorvel_venv() {
   if [ ! -x "$VENV/bin/python" ] || ! "$VENV/bin/python" -c 'import importlib.util,sys; sys.exit(importlib.util.find_spec("ROOT") is None)' 2>/dev/null; then
      quorvel_log "creating $VENV with $ROOT_PIN"
      "$(quorvel_python)" -m venv "$VENV"
      "$VENV/bin/pip" install -q --disable-pip-version-check "$ROOT_PIN"
   fi
   "$VENV/bin/python" -c 'import importlib.util,sys; sys.exit(importlib.util.find_spec("pandas") is None)' 2>/dev/null ||
      "$VENV/bin/pip" install -q --disable-pip-version-check "$PANDAS_PIN"
   "$VENV/bin/python" -c 'import importlib.util,sys; sys.exit(importlib.util.find_spec("distributed") is None)' 2>/dev/null ||
      "$VENV/bin/pip" install -q --disable-pip-version-check "${DASK_PINS[@]}"
   ROOT_PREFIX=$("$VENV/bin/python" -c 'import importlib.util,os; print(os.path.dirname(importlib.util.find_spec("ROOT").origin))')
   # The wheel's CMake and root-config files name their own directory as
   # <python lib>/mock_site_packages/ROOT; point that name at the real one.
   local mock
   mock="$(dirname "$(dirname "$ROOT_PREFIX")")/mock_site_packages"
   [ -e "$mock" ] || ln -s "$(basename "$(dirname "$ROOT_PREFIX")")" "$mock"
   export ROOTSYS="$ROOT_PREFIX"
   export PATH="$ROOT_PREFIX/bin:$PATH"
   export LD_LIBRARY_PATH="$BUILD_DIR/lib:$ROOT_PREFIX/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
   # ROOT's Python, and the module quorvel of the checkout.
   export PYTHONPATH="$TOP/python:$ROOT_PREFIX/..${PYTHONPATH:+:$PYTHONPATH}"
   quorvel_module_env "$BUILD_DIR/modules"
}

# Tells ROOT's interpreter of the classes' precompiled module in DIR, when the
# build made one: the session then imports the classes instead of parsing
# their headers (faster, and about 120 MB less). A module older than one of
# its headers is left out: the interpreter would try to rebuild it and hang.
quorvel_module_env() {
   [ -f "$1/Quorvel.pcm" ] || return 0
   case ":${CLING_PREBUILT_MODULE_PATH:-}:" in *":$1:"*) return 0 ;; esac
   if [ -n "$(find -L "$1" -name '*.h' -newer "$1/Quorvel.pcm" -print -quit)" ]; then
      quorvel_log "the classes' module in $1 is older than their headers: this session reads the headers (./quorvel build makes it anew)"
      return 0
   fi
   export CLING_PREBUILT_MODULE_PATH="$1${CLING_PREBUILT_MODULE_PATH:+:$CLING_PREBUILT_MODULE_PATH}"
   export CLING_MODULEMAP_FILES="$1/module.modulemap${CLING_MODULEMAP_FILES:+:$CLING_MODULEMAP_FILES}"
}

quorvel_setup() {
   quorvel_system_packages
   quorvel_venv
}

# QUORVEL_JOBS caps the parallel jobs (several builds sharing one machine).
quorvel_jobs() { echo "${QUORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

quorvel_configure() {
   [ -f "$BUILD_DIR/Makefile" ] && return 0
   cmake -S "$TOP" -B "$BUILD_DIR" -DCMAKE_PREFIX_PATH="$ROOT_PREFIX" "$@" >"$BUILD_DIR.configure.log" 2>&1 ||
      { cat "$BUILD_DIR.configure.log" >&2; return 1; }
}

# Builds the given targets (none: everything, tests and benchmarks included).
quorvel_build_targets() {
   quorvel_configure || return 1
   local targets=()
   [ $# -eq 0 ] || targets=(--target "$@")
   if ! cmake --build "$BUILD_DIR" -j "$(quorvel_jobs)" "${targets[@]}" >"$BUILD_DIR/build.log" 2>&1; then
      grep -v -E '^\[ *[0-9]+%\]' "$BUILD_DIR/build.log" | tail -n 60 >&2
      quorvel_log "build failed (full log: $BUILD_DIR/build.log)"
      return 1
   fi
   # The handler macro for mysql:// URLs into the plug-in directory of the
   # project's ROOT: any session with the library path reaches the plug-in.
   cmake --install "$BUILD_DIR" --component RootPlugin >>"$BUILD_DIR/build.log" 2>&1 ||
      quorvel_log "could not install the mysql:// handler into ROOT's plug-in directory (see $BUILD_DIR/build.log)"
   quorvel_module_env "$BUILD_DIR/modules"
}

quorvel_build() {
   quorvel_configure "$@" && quorvel_build_targets
}

# What a session needs: the library and its SQL plug-in, no tests or benchmarks.
quorvel_build_library() { quorvel_build_targets Quorvel QuorvelMySQL QuorvelModule; }

# An interactive (or batch) ROOT session with the library's directory on the
# library path, so that the rootmap autoloads the classes.
quorvel_root_session() {
   exec "$ROOT_PREFIX/bin/root.exe" -l "$@"
}
