# Run by cpack's External generator on the staged install: packs it as the
# release archive, with packaging/pack.py (python: see cpack.cmake).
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
set(CPACK_EXTERNAL_BUILT_PACKAGES ${archive})
