# Writes the page's service worker, OUT, from TEMPLATE (servizio.js.in):
# the files of the folder DIR that it keeps, FILES (separated by commas),
# and a version that changes with any of their contents, so that a host
# with new files gives the browser a new worker.
#
#   cmake -DTEMPLATE=... -DOUT=... -DDIR=... -DFILES=a,b,... -P servizio.cmake
string(REPLACE "," ";" files "${FILES}")
set(digests "")
set(VETTORE_FILE "")
foreach(file IN LISTS files)
  file(SHA256 ${DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  if(VETTORE_FILE)
    string(APPEND VETTORE_FILE ", ")
  endif()
  string(APPEND VETTORE_FILE "'${file}'")
endforeach()
string(SHA256 VETTORE_VERSIONE "${digests}")
string(SUBSTRING ${VETTORE_VERSIONE} 0 16 VETTORE_VERSIONE)
configure_file(${TEMPLATE} ${OUT} @ONLY)
