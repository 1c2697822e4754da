#!/usr/bin/env bash
# Checks a shared-mime-info package file of Dizaruvad: well-formed XML, and taken by
# update-mime-database (into a scratch folder) as the type of *.sim files.
#
# usage: check-mime-file.sh FILE
set -euo pipefail
file=$1
type=application/x-dizaruvad-sim
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-mime-file: $*" >&2
  exit 1
}

xmllint --noout "$file" || fail "$file is not well-formed XML"
mkdir "$scratch/packages"
cp "$file" "$scratch/packages/"
# It names what it cannot take and goes on with exit status 0: such a message fails the check too.
update-mime-database "$scratch" >"$scratch/log" 2>&1 || fail "update-mime-database refuses $file"
if grep -iE 'error|fail|warn|invalid|unknown' "$scratch/log"; then
  fail "update-mime-database complains of $file"
fi
grep -qxF "50:$type:*.sim" "$scratch/globs2" || fail "$file gives no type to *.sim files: $(grep -v '^#' "$scratch/globs2")"
grep -q '<comment>' "$scratch/$type.xml" || fail "$type has no comment"
echo "check-mime-file: $file makes *.sim files $type"
