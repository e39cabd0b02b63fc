# Debian 12 packages the program needs to build and run, those the tests add, and those that
# build and check the Debian package.
BUILD_PACKAGES=(cmake g++ ninja-build qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
                qt6-tools-dev qt6-l10n-tools fonts-wqy-microhei libqcustomplot-dev
                libqcustomplot2.1-qt6 libqt6sql6-sqlite libqt6sql6-psql
                libtomlplusplus-dev libmicrohttpd-dev libacl1-dev
                libjs-chart.js libsodium-dev pkgconf)
TEST_PACKAGES=(libgtest-dev socat clang-tidy postgresql poppler-utils chromium chromium-driver
               openssl)
PACKAGE_PACKAGES=(dpkg-dev file lintian desktop-file-utils appstream groff-base)
