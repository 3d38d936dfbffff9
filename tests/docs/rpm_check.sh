#!/bin/sh
# The RPM that cpack built: sane metadata (not CPack's defaults), the licence of the copyright
# file, Requires found from the binary plus /bin/sh and unzip, and exactly the installed files.
#   rpm_check.sh PACKAGES_DIR VERSION COPYRIGHT FILE_LIST
set -eu
dir=$1 version=$2 copyright=$3 files=$4
command -v rpm >/dev/null || { echo "SKIP: rpm is not installed (scripts/install-deps installs it)"; exit 77; }
package=$(ls "$dir"/fchba-update-*.rpm 2>/dev/null) ||
  { echo "SKIP: no RPM was built (rpmbuild missing when configured, or see docs.packages)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rpm -qp --info --list --requires "$package" >"$work/all"
field() { rpm -qp --qf "%{$1}" "$package"; }
fail() { echo "$1"; cat "$work/all"; exit 1; }

[ "$(field NAME)" = fchba-update ] || fail "Name is $(field NAME)"
[ "$(field VERSION)" = "$version" ] || fail "Version is $(field VERSION), expected $version"
field RELEASE | grep -qE '^[1-9][0-9]*(\.|$)' || fail "Release $(field RELEASE) does not start with a number"
license=$(sed -n 's/^License: //p' "$copyright" | head -n1)
[ "$(field LICENSE)" = "$license" ] || fail "License is $(field LICENSE), the copyright file says $license"
summary=$(field SUMMARY)
case "$summary" in "" | *"built using CMake"*) fail "Summary is CPack's default: $summary" ;; esac
case "$(field DESCRIPTION)" in "" | "no package description available") fail "no Description" ;; esac
[ "$(field GROUP)" != unknown ] || fail "Group is unknown"
rpm -qp --changelog "$package" | grep -q "^\* .* - $version-" || fail "the changelog has no entry for $version"

rpm -qp --requires "$package" | sed 's/ *$//' >"$work/requires"
for need in /bin/sh unzip 'libxml2.so.2()(64bit)' 'libc.so.6()(64bit)' 'libstdc++.so.6()(64bit)'; do
  grep -qxF "$need" "$work/requires" || fail "Requires lacks $need"
done

# Regular files only: the list also holds the package's directories and build-id links.
rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$package" | awk '$1 ~ /^-/ {print $2}' | sort >"$work/contents"
sed 's|^|/usr/|' "$files" | sort >"$work/expected"
diff -u "$work/expected" "$work/contents"
