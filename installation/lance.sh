#!/bin/sh
# `make run` and `make run10`: starts a built program in the survey folder,
# so that saves and emergency copies land there and not in the checkout.
# The folder is $RELEVES, or ~/releves-vorande when that is empty; it is
# created if need be. The program's normal end (status 1) counts as success.
# The recovery copies found there (counts typed and not saved by a run that
# was cut) are named first, with the keys that read them.
# Usage: lance.sh PROGRAM
set -eu
programme=$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")
dossier=${RELEVES:-}
if [ -z "$dossier" ]; then
  if [ -z "${HOME:-}" ]; then
    echo "No home folder (HOME is not set): name a survey folder with RELEVES, e.g. make run RELEVES=/path/to/surveys" >&2
    exit 1
  fi
  # Without its trailing slashes: HOME=/ gives /releves-vorande.
  maison=$HOME
  while [ "${maison%/}" != "$maison" ]; do maison=${maison%/}; done
  dossier=$maison/releves-vorande
  si_refus="Cannot write the survey folder $dossier in your home: name another with RELEVES, e.g. make run RELEVES=/path/to/surveys"
else
  si_refus="Cannot write the survey folder $dossier (RELEVES): name one you may write"
fi
if ! mkdir -p -- "$dossier" 2>/dev/null || [ ! -w "$dossier" ] || [ ! -x "$dossier" ]; then
  echo "$si_refus" >&2
  exit 1
fi
dossier=$(cd -- "$dossier" && pwd -P)
echo "Survey folder: $dossier"
cd -- "$dossier"
case $(basename "$programme") in
  vorande10*) copies='vorande10-recup-*.txt' ;;
  *) copies='recup.txt recup[0-9].txt recup[0-9][0-9].txt' ;;
esac
for copie in $copies; do
  [ -f "$copie" ] || continue
  echo "Recovery copy here: $copie (counts typed, not saved, when a run was cut)."
  echo "  To read it: F9 (file menu), F2, then the name $copie."
done
statut=0
"$programme" || statut=$?
[ "$statut" -eq 1 ] && statut=0
exit "$statut"
