# Cross-builds meandiff for arm64 on a Debian amd64 machine, with Debian's aarch64 toolchain and its
# arm64 packages installed beside the machine's own (multiarch: qt6-base-dev:arm64 and the like).
#   cmake --preset arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries and their CMake packages live in /usr/lib/aarch64-linux-gnu, which CMake
# searches by the compiler's library architecture; programs found are the machine's own.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config, where a package asks it, must describe the arm64 libraries, not the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Qt's code generators (moc, rcc, uic) must run on this machine: they come from the amd64 Qt.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Test programs run under user-mode emulation; the arm64 C library's loader is installed with the
# multiarch packages, so the emulator needs no separate root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
