# Debian 12 packages the program needs to build and run, and those the tests add.
BUILD_PACKAGES=(cmake g++ ninja-build qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
                fonts-wqy-microhei libqcustomplot-dev libqcustomplot2.1-qt6)
TEST_PACKAGES=(libgtest-dev socat)
