#!/bin/sh
# Installs the build into a fresh prefix and checks that the three programs
# and their man pages are there, and that man renders each page without a
# warning. Usage: installation_test.sh BUILD WORK WITH_VORANDE10 (1 or 0)
set -eu
build=$1 work=$2 avec_vorande10=$3
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefixe" >/dev/null
programmes="vorande02 vorande-rapport"
if [ "$avec_vorande10" = 1 ]; then
  programmes="$programmes vorande10"
else
  echo "vorande10 not built here: its install is not checked"
fi
echec=0
for p in $programmes; do
  [ -x "$work/prefixe/bin/$p" ] || { echo "missing: bin/$p"; echec=1; }
  page="$work/prefixe/share/man/man1/$p.1.gz"
  if [ ! -f "$page" ]; then
    echo "missing: share/man/man1/$p.1.gz"; echec=1; continue
  fi
  avertissements=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/$p.txt") || {
    echo "man failed on $p.1"; echec=1; }
  if [ -n "$avertissements" ]; then
    echo "man warns on $p.1:"; echo "$avertissements"; echec=1
  fi
  # The page is French and names its program.
  grep -q "^NOM" "$work/$p.txt" || { echo "$p.1: no NOM section"; echec=1; }
  grep -q "$p" "$work/$p.txt" || { echo "$p.1: does not name $p"; echec=1; }
done
# Nothing else is installed.
attendus=$(for p in $programmes; do echo "bin/$p"; echo "share/man/man1/$p.1.gz"; done | sort)
installes=$(cd "$work/prefixe" && find . -type f | sed 's|^\./||' | sort)
if [ "$attendus" != "$installes" ]; then
  echo "installed files differ:"; echo "$installes"; echec=1
fi
"$work/prefixe/bin/vorande-rapport" --version | grep -q "^vorande-rapport " || { echo "installed vorande-rapport does not run"; echec=1; }
"$work/prefixe/bin/vorande-rapport" --version | grep -q "^Licence GPLv3+ : GNU GPL version 3 ou ult" || {
  echo "vorande-rapport --version does not state its licence"; echec=1; }
rm -rf "$work"
exit $echec
