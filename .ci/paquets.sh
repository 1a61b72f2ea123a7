#!/bin/sh
# Checks the Debian packages of .ci/paquets.txt that `make run` (run),
# `make test` (test) or `make bench` (bench) needs. As root it installs what is missing; otherwise
# it prints the one apt-get line to run, and fails if the build itself needs
# them. A missing test tool (a package with a third column) only skips the
# tests that use it: they say so, with the package.
set -eu
usage=${1:-test}
liste="$(dirname "$0")/paquets.txt"
command -v dpkg-query >/dev/null 2>&1 || exit 0  # not Debian: nothing to check
manquants="" outils=""
for p in $(awk -v u="$usage" '!/^#/ && NF && ($2 == "run" || index("," $2 ",", "," u ",")) { print $1 ":" (NF >= 3) }' "$liste"); do
  nom=${p%:*}
  dpkg-query -W -f='${Status}' "$nom" 2>/dev/null | grep -q "install ok installed" && continue
  manquants="$manquants $nom"
  [ "${p#*:}" = 1 ] && outils="$outils $nom"
done
[ -z "$manquants" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$manquants"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $manquants
elif [ "$manquants" = "$outils" ]; then
  echo "Test tools missing: the tests that need them are skipped. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install$manquants" >&2
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install$manquants" >&2
  exit 1
fi
