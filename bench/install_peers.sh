#!/bin/sh
# Installs the programs the page jobs benchmark runs beside VORANTE (vorante_bench_page_jobs):
# qpdf, mutool (mupdf-tools), pdfunite (poppler-utils) and /usr/bin/time. They are not dependencies
# of the program; this is for the benchmark alone. Debian's packages, as root (or through sudo).
set -e
missing=""
command -v qpdf >/dev/null 2>&1 || missing="$missing qpdf"
command -v mutool >/dev/null 2>&1 || missing="$missing mupdf-tools"
command -v pdfunite >/dev/null 2>&1 || missing="$missing poppler-utils"
[ -x /usr/bin/time ] || missing="$missing time"
if [ -z "$missing" ]; then
  echo "peers present: qpdf, mutool, pdfunite, /usr/bin/time"
  exit 0
fi
run=""
[ "$(id -u)" = 0 ] || run="sudo"
$run apt-get update
$run apt-get install -y --no-install-recommends $missing
