#!/usr/bin/env bash
# Makes the wine tests' certificate folder afresh and trusts its CA in the wine prefix:
#   trust_test_ca.sh PYTHON MAKE_CERTS.PY CERT_DIR WINE_RUN PREFIX TRUST_CA.EXE
set -euo pipefail
python=$1 makeCerts=$2 certs=$3 wineRun=$4 prefix=$5 trustCa=$6
rm -rf "$certs"
"$python" "$makeCerts" "$certs"
"$wineRun" "$prefix" "$trustCa" "$certs/ca.pem"
