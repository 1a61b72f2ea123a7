#!/bin/sh
# Builds the Debian package of the build with CPack into WORK and checks
# what it holds: the programs under /usr/bin, stripped, their compressed man
# pages, the changelog and copyright, the libraries they link among its
# dependencies, their debug symbols in the -dbgsym package; and that
# lintian finds neither error nor warning in either.
# Usage: paquet_test.sh BUILD WORK WITH_VORANDE10 (1 or 0)
set -eu
build=$1 work=$2 avec_vorande10=$3
if ! command -v dpkg-deb >/dev/null 2>&1 || ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
  echo "dpkg-deb or dpkg-shlibdeps missing: package not checked"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
paquet=$(ls "$work"/vorande_*.deb)
symboles=$(ls "$work"/vorande-dbgsym_*.ddeb)
programmes="vorande02 vorande-rapport"
[ "$avec_vorande10" = 1 ] && programmes="$programmes vorande10"
contenu=$(dpkg-deb -c "$paquet")
echec=0
mkdir "$work/contenu"
dpkg-deb -x "$paquet" "$work/contenu"
for p in $programmes; do
  echo "$contenu" | grep -q "\./usr/bin/$p\$" || { echo "not in the package: /usr/bin/$p"; echec=1; }
  echo "$contenu" | grep -q "\./usr/share/man/man1/$p\.1\.gz\$" || { echo "not in the package: $p.1.gz"; echec=1; }
  if [ -f "$work/contenu/usr/bin/$p" ]; then
    file "$work/contenu/usr/bin/$p" | grep -q ", stripped" || { echo "not stripped: $p"; echec=1; }
  fi
done
for f in changelog.Debian.gz copyright gtk.css; do
  echo "$contenu" | grep -q "\./usr/share/doc/vorande/$f\$" || { echo "not in the package: $f"; echec=1; }
done
# The licence, GPL-3.0-or-later, as Debian states it.
grep -q "^License: GPL-3+\$" "$work/contenu/usr/share/doc/vorande/copyright" 2>/dev/null || {
  echo "the package's copyright does not grant GPL-3+"; echec=1; }
depends=$(dpkg-deb -f "$paquet" Depends)
for d in libcairo2 libtinfo6 libstdc++6; do
  echo "$depends" | grep -q "$d" || { echo "Depends lacks $d: $depends"; echec=1; }
done
[ "$(dpkg-deb -f "$paquet" Package)" = vorande ] || { echo "package name"; echec=1; }
# One file of symbols per program.
n=$(dpkg-deb -c "$symboles" | grep -c '/usr/lib/debug/\.build-id/.*\.debug$' || true)
[ "$n" -eq "$(echo $programmes | wc -w)" ] || { echo "debug symbols of $n programs"; echec=1; }
if command -v lintian >/dev/null 2>&1; then
  # lintian's warning about running as root is not about the package.
  # Its own temporary files, which it leaves behind, go with WORK.
  mkdir "$work/tmp"
  TMPDIR="$work/tmp" lintian --fail-on error,warning "$paquet" "$symboles" >"$work/lintian.log" 2>&1 || {
    echo "lintian:"; cat "$work/lintian.log"; echec=1; }
else
  echo "lintian missing: the package is not checked against Debian's rules"
  [ "$echec" -eq 0 ] && echec=77
fi
rm -rf "$work"
exit $echec
