# Run by cpack's External generator on the staged install: packs it as the
# release archive, with packaging/pack.py (python: see cpack.cmake), or, for
# a dynamic Linux build, as the RPM, with rpmbuild and its recipe,
# packaging/rpm/recipe.in.
set(CPACK_EXTERNAL_BUILT_PACKAGES "")
if(CPACK_VETTORE_ARCHIVE)
  set(archive ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME})
  if(CPACK_VETTORE_ARCHIVE STREQUAL "zip")
    string(APPEND archive .zip)
  else()
    string(APPEND archive .tar.gz)
  endif()
  execute_process(
    COMMAND ${python} ${CPACK_VETTORE_SOURCE_DIR}/packaging/pack.py
            --${CPACK_VETTORE_ARCHIVE} --mtime $ENV{SOURCE_DATE_EPOCH}
            --top ${CPACK_PACKAGE_FILE_NAME} ${CPACK_TEMPORARY_DIRECTORY} ${archive}
    COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND CPACK_EXTERNAL_BUILT_PACKAGES ${archive})
endif()
if(NOT CPACK_VETTORE_RPM_ARCH)
  return()
endif()

find_program(rpmbuild rpmbuild)
if(NOT rpmbuild)
  message(FATAL_ERROR "The RPM needs rpmbuild (Debian's package rpm).")
endif()
# The RPM's Summary begins with a capital, as RPM's do; its description
# has blank lines where Debian's has a dot.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(VETTORE_RPM_SUMMARY "${first}${rest}")
string(REPLACE "\n.\n" "\n\n" VETTORE_RPM_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# rpmbuild works in a folder of its own with a plain name: the shell that
# rpm writes for %doc and %license cannot take a blank or a quote in the
# path of the build tree. Nothing of that path goes into the package.
string(SHA256 key "${CPACK_TOPLEVEL_DIRECTORY}")
string(SUBSTRING ${key} 0 16 key)
set(top /tmp/vettore-rpm-${key})
file(REMOVE_RECURSE ${top})
configure_file(${CPACK_VETTORE_SOURCE_DIR}/packaging/rpm/recipe.in
               ${top}/vettore.rpmbuild @ONLY)
execute_process(
  COMMAND ${rpmbuild} -bb --quiet --target ${CPACK_VETTORE_RPM_ARCH}
          --define "_topdir ${top}" --define "stage ${CPACK_TEMPORARY_DIRECTORY}"
          ${top}/vettore.rpmbuild
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
set(name ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_VETTORE_RELEASE}.${CPACK_VETTORE_RPM_ARCH}.rpm)
set(rpm ${top}/RPMS/${CPACK_VETTORE_RPM_ARCH}/${name})
if(failed OR NOT EXISTS ${rpm})
  file(REMOVE_RECURSE ${top})
  message(FATAL_ERROR "rpmbuild did not make ${rpm}:\n${out}")
endif()
file(COPY ${rpm} DESTINATION ${CPACK_TOPLEVEL_DIRECTORY})
file(REMOVE_RECURSE ${top})
list(APPEND CPACK_EXTERNAL_BUILT_PACKAGES ${CPACK_TOPLEVEL_DIRECTORY}/${name})
