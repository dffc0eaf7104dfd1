#!/usr/bin/env bash
# Converts every .x file of the corpus folders given (those the extended reading loads) to .glb and to
# .gltf with quelvar-convert, and runs the Khronos glTF validator on what was written: no file may have an
# error. Exits 77 (skipped) without Node.js or the validator (scripts/setup --dev installs it).
#   validate_corpus.sh QUELVAR_CONVERT FOLDER...
set -uo pipefail
convert="$1"
shift
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v node >/dev/null || [ ! -d "$here/node_modules/gltf-validator" ]; then
  echo "skipped: no Node.js or no glTF validator in $here/node_modules (scripts/setup --dev installs it)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
found=0
for folder in "$@"; do
  [ -d "$folder" ] || continue
  # One output folder per source folder, so that files of one name in two folders do not meet.
  while IFS= read -r -d '' source_folder; do
    mapfile -d '' files < <(find "$source_folder" -maxdepth 1 -type f -iname '*.x' -print0 | sort -z)
    [ ${#files[@]} -gt 0 ] || continue
    found=1
    for format in glb gltf; do
      out="$work/$format/${source_folder#"$folder"}"
      mkdir -p "$out"
      # Status 1 is a file the reading refuses, which writes nothing; 2 would be a failure to write.
      "$convert" --extended --out-dir "$out" --to "$format" "${files[@]}" >"$work/log" 2>&1
      status=$?
      if [ $status -eq 2 ]; then
        cat "$work/log"
        exit 1
      fi
    done
  done < <(find "$folder" -type d -print0)
done
if [ $found -eq 0 ]; then
  echo "skipped: no corpus folder"
  exit 77
fi
mapfile -d '' written < <(find "$work" -type f \( -name '*.glb' -o -name '*.gltf' \) -print0 | sort -z)
echo "validating ${#written[@]} files"
node "$here/validate.js" "${written[@]}" >"$work/report" 2>&1
status=$?
grep -v ': 0 errors, ' "$work/report" | grep -v ' warning ' || true
echo "$(grep -c ': 0 errors, ' "$work/report") of ${#written[@]} files without an error; warnings:"
grep ' warning ' "$work/report" | awk '{print $3}' | sort | uniq -c || true
exit $status
