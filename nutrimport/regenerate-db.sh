#!/bin/sh
# Regenerates the bundled database data/db from the USDA SR26 release.
#   sh nutrimport/regenerate-db.sh [NUTRIMPORT [SRDIR]]
# NUTRIMPORT defaults to build/nutrimport/nutrimport, SRDIR to
# $NUTR_SHARED_DIR/usda-sr26 (../shared/usda-sr26 beside the sources).
# data/db holds nothing but an imported database, so the import may
# replace it.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$top/build/nutrimport/nutrimport}
sr=${2:-${NUTR_SHARED_DIR:-$top/../shared}/usda-sr26}
exec "$prog" "$sr" "$top/data/db"
