# Cross-build for Windows x86-64 with Debian's mingw-w64 (the POSIX-threads
# variant); the tests run the .exe under Wine where it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triple}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows keeps its shared user data at one fixed address, 0x7ffe0000.
# Debian's Wine has no preloader to reserve that address before anything
# else can take it, and Linux puts the heap of Wine's own loader at a
# random place, now and then right there: Wine then cannot start the
# program, and exits with status 1 and one line on its error channel.
# Without address randomization for Wine's own process (setarch -R), the
# heap always starts well below. What the Windows program sees is Wine's
# layout either way.
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(SETARCH setarch)
if(WINE AND SETARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SETARCH} -R ${WINE})
elseif(WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE})
endif()
