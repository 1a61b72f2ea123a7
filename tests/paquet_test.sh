#!/bin/sh
# Builds the Debian package of the build with CPack into WORK and checks
# what it holds: the programs under /usr/bin, their man pages, and the
# libraries they link among its dependencies.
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
programmes="vorande02 vorande-rapport"
[ "$avec_vorande10" = 1 ] && programmes="$programmes vorande10"
contenu=$(dpkg-deb -c "$paquet")
echec=0
for p in $programmes; do
  echo "$contenu" | grep -q "\./usr/bin/$p\$" || { echo "not in the package: /usr/bin/$p"; echec=1; }
  echo "$contenu" | grep -q "\./usr/share/man/man1/$p\.1\$" || { echo "not in the package: $p.1"; echec=1; }
done
depends=$(dpkg-deb -f "$paquet" Depends)
for d in libcairo2 libtinfo6 libstdc++6; do
  echo "$depends" | grep -q "$d" || { echo "Depends lacks $d: $depends"; echec=1; }
done
[ "$(dpkg-deb -f "$paquet" Package)" = vorande ] || { echo "package name"; echec=1; }
rm -rf "$work"
exit $echec
