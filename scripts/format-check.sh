#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as the repository's .clang-format says;
# lists the files that are not and fails. Formatting a file: clang-format -i <file>.
#
#   bash scripts/format-check.sh
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
command -v clang-format >/dev/null || { echo "format-check.sh: clang-format is needed" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp')
unformatted=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf '%s\n' "${unformatted[@]}" >&2
  echo "format-check.sh: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format" >&2
  exit 1
fi
echo "format-check.sh: ${#files[@]} files follow .clang-format"
