# Sourced by test.sh and run.sh: sets compiler_cache to the CMake options
# that compile through ccache where it is installed, so that a second build
# compiles only what changed (in another clone, also the units whose
# definitions carry the clone's path).
# CCACHE_DISABLE=1 compiles everything anew.
# Also sets compiler_environment, the variables builds run with: the
# compiler's allocations on huge pages where the kernel gives them on
# request, which spares it a fifth of its page faults (about 5 % of a
# compile on a virtual machine, where a fault is dear); elsewhere the
# setting does nothing.
compiler_environment=(GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1)
compiler_cache=()
if command -v ccache >/dev/null 2>&1; then
  compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the clone, so that another clone finds the entries
  # of the units that do not name it; precompiled headers taken as they
  # are; room for the objects of the three test builds and the release build.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}
fi
