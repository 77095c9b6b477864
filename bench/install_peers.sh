#!/bin/sh
# Installs the programs the benchmarks run beside VORANTE (vorante_bench_page_jobs,
# vorante_bench_encrypted): qpdf, mutool (mupdf-tools), pdfunite (poppler-utils), pdftk (pdftk-java),
# Ghostscript, podofoimpose (libpodofo-utils) and /usr/bin/time; the encrypted benchmark writes and
# locks its inputs with mutool, pdftk and Ghostscript as well. They are not dependencies of the
# program; this is for the benchmarks alone. Debian's packages, as root (or through sudo).
set -e
missing=""
command -v qpdf >/dev/null 2>&1 || missing="$missing qpdf"
command -v mutool >/dev/null 2>&1 || missing="$missing mupdf-tools"
command -v pdfunite >/dev/null 2>&1 || missing="$missing poppler-utils"
command -v pdftk >/dev/null 2>&1 || missing="$missing pdftk-java"
command -v gs >/dev/null 2>&1 || missing="$missing ghostscript"
command -v podofoimpose >/dev/null 2>&1 || missing="$missing libpodofo-utils"
[ -x /usr/bin/time ] || missing="$missing time"
if [ -z "$missing" ]; then
  echo "peers present: qpdf, mutool, pdfunite, pdftk, gs, podofoimpose, /usr/bin/time"
  exit 0
fi
run=""
[ "$(id -u)" = 0 ] || run="sudo"
$run apt-get update
$run apt-get install -y --no-install-recommends $missing
