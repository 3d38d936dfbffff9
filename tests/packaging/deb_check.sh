#!/bin/sh
# The .deb that cpack built: its Depends name every runtime need and no essential package, its
# Description has no stray ";" lines, it holds exactly the installed files, its changelog is
# of its version, every program in it is stripped with its debug symbols in the dbgsym
# package, and every program unpacked from it answers /h.
#   deb_check.sh PACKAGES_DIR SANDBOX FILE_LIST
set -eu
dir=$1 sandbox=$2 files=$3
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
deb=$(ls "$dir"/fchba-update_*.deb 2>/dev/null) || { echo "SKIP: no .deb was built (see packaging.packages)"; exit 77; }
ddeb=$(ls "$dir"/fchba-update-dbgsym_*.ddeb) || { echo "no debug symbols package beside $deb"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' >"$work/depends"
for need in libxml2 unzip libc6; do
  grep -qx "$need" "$work/depends" || { echo "Depends lacks $need"; exit 1; }
done
while read -r dep; do
  if [ "$(dpkg-query -W -f='${Essential}' "$dep" 2>/dev/null)" = yes ]; then
    echo "Depends names $dep, which is essential"
    exit 1
  fi
done <"$work/depends"

# CPack joins a CMake list with ";", which lands at the start of continuation lines.
if dpkg-deb -f "$deb" Description | sed 1d | grep -n '^ *;'; then
  echo "the Description has continuation lines that start with ;"
  exit 1
fi

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$ddeb" "$work/dbgsym"
(cd "$work/root" && find . -type f | sort) >"$work/contents"
sed 's|^|./|' "$files" | sort >"$work/expected"
diff -u "$work/expected" "$work/contents"

version=$(dpkg-deb -f "$deb" Version)
top=$(gzip -dc "$work/root/usr/share/doc/fchba-update/changelog.gz" | sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p')
[ "$top" = "$version" ] || { echo "the changelog's latest entry is $top, the package is $version"; exit 1; }

# md5sums must name the files by their path in the package, or debsums cannot check them.
for pkg in "$deb" "$ddeb"; do
  dpkg-deb --ctrl-tarfile "$pkg" | tar -xOf - ./md5sums | sed 's/^[0-9a-f]*  //' | sort >"$work/listed"
  dpkg-deb -c "$pkg" | awk '$1 ~ /^-/ {print substr($NF, 3)}' | sort >"$work/shipped"
  diff -u "$work/shipped" "$work/listed" || { echo "$pkg: md5sums does not list its files"; exit 1; }
done

for program in "$work"/root/usr/bin/*; do
  name=${program#"$work/root"}
  if readelf -S "$program" | grep -q '\.debug_info'; then
    echo "$name is not stripped"
    exit 1
  fi
  id=$(readelf -n "$program" | sed -n 's/.*Build ID: *//p')
  debug=$work/dbgsym/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
  [ -n "$id" ] && readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' ||
    { echo "$name: no debug symbols for build id '$id' in $ddeb"; exit 1; }
done

"$sandbox" --probe 2>/dev/null || { echo "SKIP: no private mount namespace to run the packaged program"; exit 77; }
for program in "$work"/root/usr/bin/*; do
  sh "$(dirname "$0")/usage_check.sh" "$sandbox" "$program"
done
