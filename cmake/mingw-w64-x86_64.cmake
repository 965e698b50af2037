# Windows programs built on Linux by MinGW-w64 (Debian: g++-mingw-w64-x86-64), run by wine
# (Debian: wine64). Used for the library's unit tests on Windows; see tests/hosts/run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The POSIX thread model: GoogleTest needs std::mutex, which the win32 one lacks.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# MinGW's C++ runtime linked in: the programs need no DLL of it beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# wine64 is not on PATH in Debian's package.
find_program(TOOLGATE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TOOLGATE_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOOLGATE_WINE64})
endif()
