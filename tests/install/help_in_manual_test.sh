#!/bin/bash
# Every option a program's --help names is in its manual page. Usage: help_in_manual_test.sh MAN_DIR PROGRAM...
# (the built programs; MAN_DIR holds PROGRAM.1 for each, in roff).
set -u
man_dir=$1
shift
failed=0
for program in "$@"; do
  name=$(basename "$program")
  page="$man_dir/$name.1"
  if [ ! -f "$page" ]; then
    echo "FAIL: $name has no manual page $page"
    failed=1
    continue
  fi
  help=$("$program" --help) || { echo "FAIL: $name --help exited with $?"; failed=1; continue; }
  options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
  [ -n "$options" ] || { echo "FAIL: $name --help names no option"; failed=1; continue; }
  # The page's text with roff's escaped hyphens and font changes undone.
  text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
  missing=0
  for option in $options; do
    if ! grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|$)" <<<"$text"; then
      echo "FAIL: $name --help names $option, which its manual page does not"
      missing=1
    fi
  done
  if [ $missing = 0 ]; then
    echo "$name: $(wc -w <<<"$options") options of --help, all in $(basename "$page")"
  fi
  failed=$((failed | missing))
done
exit $failed
