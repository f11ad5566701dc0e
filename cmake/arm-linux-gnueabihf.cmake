# 32-bit ARM Linux, hard-float: ARMv7-A with VFPv4 and NEON (Cortex-A7 and later), so that
# fused multiply-adds are single instructions. Built with Debian's cross compiler
# (g++-arm-linux-gnueabihf); tests run under qemu-user with the runtime from /usr/arm-linux-gnueabihf.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(VELVETRON_TRIPLE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER ${VELVETRON_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELVETRON_TRIPLE}-g++)
set(CMAKE_NM ${VELVETRON_TRIPLE}-nm)
set(CMAKE_READELF ${VELVETRON_TRIPLE}-readelf)
set(CMAKE_OBJDUMP ${VELVETRON_TRIPLE}-objdump)

set(VELVETRON_ARM_FLAGS "-march=armv7-a -mfpu=neon-vfpv4 -mfloat-abi=hard")
set(CMAKE_C_FLAGS_INIT "${VELVETRON_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VELVETRON_ARM_FLAGS}")

set(CMAKE_FIND_ROOT_PATH /usr/${VELVETRON_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${VELVETRON_TRIPLE})
