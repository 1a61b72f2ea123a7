#!/bin/sh
# `make install` by a user who may not write PREFIX: it says so, and what
# to do, before anything is built; a PREFIX the user may write passes.
# Run as root, the checks run as nobody; skipped (77) where that cannot be.
# Usage: droits_install_test.sh SOURCES WORK
set -u
sources=$1 travail=$2
rm -rf "$travail" && mkdir -p "$travail/ouvert" "$travail/ferme" || exit 1
chmod 755 "$travail" "$travail/ouvert" && chmod 555 "$travail/ferme"
comme() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv not found: skipped"; exit 77; }
  chown 65534 "$travail/ouvert"
  comme() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
fi
echec=0
sortie=$(comme make -s -C "$sources" droits-install PREFIX="$travail/ferme/usr" 2>&1) && {
  echo "FAILED: an install into an unwritable PREFIX was let through"; echec=1; }
case $sortie in
  *"Cannot write $travail/ferme:"*sudo\ make\ install*) ;;
  *) echo "FAILED: unexpected message: $sortie"; echec=1 ;;
esac
sortie=$(comme make -s -C "$sources" droits-install PREFIX="$travail/ouvert/usr" 2>&1) || {
  echo "FAILED: a writable PREFIX was refused: $sortie"; echec=1; }
chmod 755 "$travail/ferme"
rm -rf "$travail"
[ "$echec" -eq 0 ] && echo "ok droits_install"
exit "$echec"
