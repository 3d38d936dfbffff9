#!/bin/sh
# Checks which folder's code includes which: regex/ and hba/ include nothing of ours outside
# themselves, paths/ (the fixed paths) and, for hba/, trust/ (the file checks); trust/ includes
# nothing of ours outside itself; only app/, vendors/ and the tests (tests/, fuzz/) include
# vendors/; and a vendor's code includes no other vendor's. Prints one line per include that breaks a rule; exits 1 if any did.
#   layering_check.sh ROOT
set -eu
cd "$1"

# Our include roots are the top-level folders; <sys/stat.h> and the like are not ours.
ours=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name 'build*' -printf '%f\n' |
  LC_ALL=C sort | paste -sd'|' -)
[ -n "$ours" ] || { echo "no folders in $1"; exit 2; }

allowed() {  # including file, included header
  set -- "${1%%/*}" "${2%%/*}" "$1" "$2"
  case $1 in
    regex) [ "$2" = regex ] || [ "$2" = paths ]; return ;;
    hba) [ "$2" = hba ] || [ "$2" = paths ] || [ "$2" = trust ]; return ;;
    trust) [ "$2" = trust ]; return ;;
  esac
  [ "$2" != vendors ] && return 0
  case $1 in
    app | tests | fuzz) return 0 ;;
    # vendors/NAME/... includes vendors/NAME/... only.
    vendors)
      set -- "${3#vendors/}" "${4#vendors/}"
      [ "${1%%/*}" = "${2%%/*}" ]
      return
      ;;
  esac
  return 1
}

broken=$(
  find . -path ./.git -prune -o -path './build*' -prune -o -type f \
    \( -name '*.h' -o -name '*.cpp' -o -name '*.def' -o -name '*.inc' \) -print |
    sed 's|^\./||' | LC_ALL=C sort |
    while IFS= read -r file; do
      grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($ours)/" "$file" |
        sed -E 's/^([0-9]+):[^<"]*[<"]([^>"]+)[>"].*/\1 \2/' |
        while read -r line header; do
          allowed "$file" "$header" ||
            echo "$file:$line: ${file%%/*}/ includes $header"
        done
    done
)
[ -z "$broken" ] && exit 0
echo "$broken"
exit 1
