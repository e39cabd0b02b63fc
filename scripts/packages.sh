# Debian 12 packages the program needs to build and run, and those the tests add.
BUILD_PACKAGES=(cmake g++ ninja-build qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
                fonts-wqy-microhei)
TEST_PACKAGES=(libgtest-dev clang-tidy)
