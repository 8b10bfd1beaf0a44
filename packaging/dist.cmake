# Run by cpack after each package (python: see cpack.cmake): gives the
# armhf Debian package's members fixed modes, its Installed-Size as dpkg
# computes it, and the Built-Using that packaging/stage.cmake found (see
# pack.py). The packages stay in the build tree; packaging/release
# gathers a whole release, with its sums.
# The External generator lists its metadata (.json) too: not a package.
list(FILTER CPACK_PACKAGE_FILES EXCLUDE REGEX "\\.json$")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    execute_process(
      COMMAND ${python} ${CPACK_VETTORE_SOURCE_DIR}/packaging/pack.py --deb ${package}
              --built-using ${CPACK_VETTORE_BINARY_DIR}/built-using
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
