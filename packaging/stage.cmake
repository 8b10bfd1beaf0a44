# Run by cpack on each staged install, before it packs it (python: see
# cpack.cmake): every folder gets the mode 755, whatever the umask of the one
# who packs, and a Linux program loses its .comment section, the compilers'
# names and versions that no one runs, as Debian's dh_strip takes it out.
file(GLOB_RECURSE folders LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
list(APPEND folders ${CPACK_TEMPORARY_DIRECTORY})
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${folder} AND NOT IS_SYMLINK ${folder})
    file(CHMOD ${folder} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
if(CPACK_VETTORE_OBJCOPY)
  file(GLOB_RECURSE programs ${CPACK_TEMPORARY_DIRECTORY}/*/vettore)
  list(FILTER programs INCLUDE REGEX "/bin/vettore$")
  if(NOT programs)
    message(FATAL_ERROR "No bin/vettore under ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
  foreach(program IN LISTS programs)
    execute_process(
      COMMAND ${CPACK_VETTORE_OBJCOPY} --remove-section=.comment ${program}
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
# The Windows program, a static Linux one and the page's carry the
# libraries they were linked with: their notices go beside the Windows
# program and the page, and into the Linux program's documents, made from
# the link map (for the page, the link's trace) of this very build.
if(CPACK_VETTORE_LINK_MAP)
  if(CPACK_VETTORE_NOTICES_FOR STREQUAL "web")
    set(folder ${CPACK_TEMPORARY_DIRECTORY})
    set(for --web)
  elseif(CPACK_VETTORE_NOTICES_FOR)
    file(GLOB_RECURSE docs LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
    list(FILTER docs INCLUDE REGEX "/share/doc/vettore$")
    if(NOT docs)
      message(FATAL_ERROR "No share/doc/vettore under ${CPACK_TEMPORARY_DIRECTORY}")
    endif()
    list(GET docs 0 folder)
    set(for --linux ${CPACK_VETTORE_NOTICES_FOR})
  else()
    set(folder ${CPACK_TEMPORARY_DIRECTORY})
    set(for "")
  endif()
  execute_process(
    COMMAND ${python} ${CPACK_VETTORE_SOURCE_DIR}/packaging/notices.py
            --map ${CPACK_VETTORE_LINK_MAP} --version ${CPACK_PACKAGE_VERSION} ${for}
            ${folder}/THIRD-PARTY-NOTICES.txt
    COMMAND_ERROR_IS_FATAL ANY)
  set(written ${folder}/THIRD-PARTY-NOTICES.txt)
  # The armhf package's copyright file: debian/copyright, and the
  # libraries inside the program; and the sources of those libraries, for
  # its Built-Using, which packaging/dist.cmake writes into it.
  if(CPACK_GENERATOR STREQUAL "DEB")
    # And its README compressed, as dh_compress leaves the other packages'.
    execute_process(COMMAND ${CPACK_VETTORE_GZIP} -9n ${folder}/README.md
                    COMMAND_ERROR_IS_FATAL ANY)
    foreach(form copyright built-using)
      if(form STREQUAL "copyright")
        set(out ${folder}/copyright)
        set(how --copyright ${CPACK_VETTORE_SOURCE_DIR}/debian/copyright)
        list(APPEND written ${out})
      else()
        set(out ${CPACK_VETTORE_BINARY_DIR}/built-using)
        set(how --built-using)
      endif()
      execute_process(
        COMMAND ${python} ${CPACK_VETTORE_SOURCE_DIR}/packaging/notices.py
                --map ${CPACK_VETTORE_LINK_MAP} --version ${CPACK_PACKAGE_VERSION} ${for}
                ${how} ${out}
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
  # The mode 644, whatever the umask of the one who packs: the Debian
  # package takes its files' modes as they are.
  file(CHMOD ${written} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
