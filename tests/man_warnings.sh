#!/bin/sh
# Every manual page of the directory given, formatted as man(1) does it at
# 80 and at 60 columns with every warning of groff on: any message is a
# fault of the page (a table wider than the line, an unknown request, a
# character groff has no glyph for).  Exit code 77, skipped, without groff.
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
status=0
pages=0
for page in "$1"/*.[1-9]; do
    [ -f "$page" ] || continue
    pages=$((pages + 1))
    for width in 80 60; do
        out=$(groff -k -t -man -Tutf8 -ww -z -rLL=${width}n "$page" 2>&1)
        if [ -n "$out" ]; then
            echo "$page at $width columns:"
            echo "$out"
            status=1
        fi
    done
done
[ "$pages" -gt 0 ] || { echo "no manual pages in $1"; exit 1; }
exit $status
