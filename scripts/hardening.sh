# Sourced: HARDENING_CMAKE_ARGS, the cmake arguments that build with Debian's package flags and
# every hardening feature (dpkg-buildflags, package dpkg-dev), less the debugging information,
# which the package does not ship. The tree ./test.sh tests is built with them, so that the
# package made from it is the program that was tested.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
hardening_cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
HARDENING_CMAKE_ARGS=(
    "-DCMAKE_CXX_FLAGS=${hardening_cxx_flags//-g /}"
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
)
unset hardening_cxx_flags
