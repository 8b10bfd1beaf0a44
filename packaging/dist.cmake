# Run by cpack after each package: gives a Debian package's members fixed
# modes (see pack.py; python: see cpack.cmake), puts a copy of the package in dist/ at the top of
# the sources and writes dist/SHA256SUMS anew, one line for each of this
# version's packages there, in `sha256sum -c`'s format.
set(dist ${CPACK_VETTORE_SOURCE_DIR}/dist)
# The External generator lists its metadata (.json) too: not a package.
list(FILTER CPACK_PACKAGE_FILES EXCLUDE REGEX "\\.json$")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    execute_process(
      COMMAND ${python} ${CPACK_VETTORE_SOURCE_DIR}/packaging/pack.py --deb ${package}
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
file(COPY ${CPACK_PACKAGE_FILES} DESTINATION ${dist})
file(GLOB packages RELATIVE ${dist}
     ${dist}/${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-*
     ${dist}/${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}-*)
list(SORT packages)
set(sums "")
foreach(package IN LISTS packages)
  file(SHA256 ${dist}/${package} sum)
  string(APPEND sums "${sum}  ${package}\n")
endforeach()
file(WRITE ${dist}/SHA256SUMS "${sums}")
