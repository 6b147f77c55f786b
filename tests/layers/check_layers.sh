#!/usr/bin/env bash
# The layers of the source tree (ARCHITECTURE.md):
#   - no core source includes a Qt header (only the files of the windows library may);
#   - a folder includes only from itself and from the folders below it in LAYERS, so that
#     no include goes up the order and no two folders depend on each other;
#   - a file of the windows library (listed in vykui, or the header or source of one that
#     is) says its role in its name: _page, _dialog, _widget, _model or _qt; no other file
#     ends in one of these.
#   check_layers.sh SRC_DIR VYKUI_SOURCES_LIST
set -uo pipefail
src=$1
list=$2
failed=0

# Lowest first. Every folder of src/ with sources must be listed.
LAYERS=(process companion config interaction sheet modem store service monitor pages app)

declare -A rank
for i in "${!LAYERS[@]}"; do rank[${LAYERS[$i]}]=$i; done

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

# The roles a Qt file's name ends in: a sheet page or wizard step, a dialog, wizard or
# top-level window, another widget or control, a Qt item model, other Qt glue.
QT_ROLES='_(page|dialog|widget|model|qt)'
while IFS= read -r f; do
  stem=${f%.*}
  qt=""
  for partner in "$stem.cpp" "$stem.h"; do
    [ -n "${ui[$(realpath -m "$partner")]:-}" ] && qt=1
  done
  name=$(basename "$stem")
  if [ -n "$qt" ] && ! [[ $name =~ ${QT_ROLES}$ ]]; then
    echo "Qt file without a role in its name (_page, _dialog, _widget, _model, _qt): ${f#"$src"/}"
    failed=1
  elif [ -z "$qt" ] && [[ $name =~ ${QT_ROLES}$ ]]; then
    echo "Qt-free file named like a Qt one (${BASH_REMATCH[0]}): ${f#"$src"/}"
    failed=1
  fi
done < <(find "$src" -name '*.cpp' -o -name '*.h')

for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "$(find "$dir" -name '*.cpp' -o -name '*.h' | head -n 1)" ]; then continue; fi
  if [ -z "${rank[$folder]:-}" ]; then
    echo "src/$folder has no place in the layer order: add it to LAYERS and ARCHITECTURE.md"
    failed=1
    continue
  fi
  while IFS=: read -r file line included; do
    target=${included%%/*}
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]:-}" ]; then
      continue  # not a folder of src/ (a system or generated header)
    fi
    if [ "${rank[$target]}" -gt "${rank[$folder]}" ]; then
      echo "${file#"$src"/}:$line: $folder includes $included, which is above it"
      failed=1
    fi
  done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/[^"]+"' "$dir" \
             --include='*.cpp' --include='*.h' |
           sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*"/:/; s/"$//')
done

[ $failed -eq 0 ] && echo "layers: core is Qt-free; Qt files say their role; includes go down ${LAYERS[*]}"
exit $failed
