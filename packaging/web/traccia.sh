#!/bin/sh
# Runs the page's link, whose linker lists with --trace every object and
# archive member it takes, and keeps that list in the file $1, from which
# packaging/notices.py writes the page's notices. Nothing else of the link
# goes to its standard output.
#
#   traccia.sh LIST COMMAND [ARGUMENT ...]
list=$1
shift
"$@" >"$list.part" || exit
mv "$list.part" "$list"
