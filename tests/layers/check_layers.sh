#!/usr/bin/env bash
# The layers of the source tree: no core source includes a Qt header (only the files of the
# windows library may), and only the application shell includes from app/.
#   check_layers.sh SRC_DIR VYKUI_SOURCES_LIST
set -uo pipefail
src=$1
list=$2
failed=0
declare -A ui
while IFS= read -r f; do [ -n "$f" ] && ui["$(realpath -m "$f")"]=1; done <"$list"
[ ${#ui[@]} -gt 0 ] || { echo "no windows sources listed in $list"; exit 1; }
while IFS= read -r f; do
  [ -n "${ui[$(realpath -m "$f")]:-}" ] && continue
  if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z]*(/|>)' "$f"; then
    echo "core source includes a Qt header: $f"
    failed=1
  fi
done < <(find "$src" -name '*.cpp' -o -name '*.h')
while IFS= read -r f; do
  case "$f" in "$src"/app/*) ;; *) echo "includes from app/ outside src/app: $f"; failed=1 ;; esac
done < <(grep -rlE '#[[:space:]]*include[[:space:]]*"app/' "$src")
[ $failed -eq 0 ] && echo "layers: core is Qt-free; app/ is included only by src/app"
exit $failed
