#!/bin/sh
# Regenerates the bundled databases: data/db from the USDA SR26 release
# and data/db-ifct from IFCT 2017, each with its store.
#   sh nutrimport/regenerate-db.sh [NUTRIMPORT [SHAREDDIR]]
# NUTRIMPORT defaults to build/nutrimport/nutrimport, SHAREDDIR to
# $NUTR_SHARED_DIR (../shared beside the sources), which holds usda-sr26/
# and ifct2017/.  data/db and data/db-ifct hold nothing but imported
# databases, so the import may replace them.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$top/build/nutrimport/nutrimport}
shared=${2:-${NUTR_SHARED_DIR:-$top/../shared}}
"$prog" "$shared/usda-sr26" "$top/data/db"
"$prog" "$shared/ifct2017" "$top/data/db-ifct"
