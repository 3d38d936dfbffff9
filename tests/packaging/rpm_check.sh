#!/bin/sh
# The RPM that cpack built: sane metadata (not CPack's defaults), the licence of the copyright
# file, a Packager and a URL, Requires found from the binary plus /bin/sh, unzip and logrotate,
# exactly the installed files with the log rotation file as a configuration file, the .deb's
# postrm as its erase script, and stripped programs whose debug symbols are in the debuginfo
# package. rpmlint, where installed, finds no missing tag and no unstripped program.
#   rpm_check.sh PACKAGES_DIR VERSION COPYRIGHT FILE_LIST
set -eu
dir=$1 version=$2 copyright=$3 files=$4
command -v rpm >/dev/null || { echo "SKIP: rpm is not installed (scripts/install-deps installs it)"; exit 77; }
package=$(ls "$dir"/fchba-update-[0-9]*.rpm 2>/dev/null) ||
  { echo "SKIP: no RPM was built (rpmbuild missing when configured, or see packaging.packages)"; exit 77; }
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
for tag in PACKAGER URL; do
  case "$(field $tag)" in "" | "(none)") fail "no $tag tag" ;; esac
done
rpm -qp --changelog "$package" | grep -q "^\* .* - $version-" || fail "the changelog has no entry for $version"

rpm -qp --requires "$package" | sed 's/ *$//' >"$work/requires"
for need in /bin/sh unzip logrotate 'libxml2.so.2()(64bit)' 'libc.so.6()(64bit)' 'libstdc++.so.6()(64bit)'; do
  grep -qxF "$need" "$work/requires" || fail "Requires lacks $need"
done

# Regular files only: the list also holds the package's directories and build-id links.
rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$package" | awk '$1 ~ /^-/ {print $2}' | sort >"$work/contents"
sed 's|^|/|' "$files" | sort >"$work/expected"
diff -u "$work/expected" "$work/contents"

[ "$(rpm -qp --configfiles "$package")" = /etc/logrotate.d/fchba-update ] || fail "the rotation file is not the one configuration file"
rpm -qp --qf '%{POSTUN}\n' "$package" >"$work/postun"
# postrm lies beside the copyright file, in packaging/.
grep -v '^#' "$(dirname "$copyright")/postrm" | sed '/^$/d' >"$work/postrm"
grep -v '^#' "$work/postun" | sed '/^$/d' | diff -u "$work/postrm" - || fail "the erase script is not packaging/postrm"

debuginfo=$(ls "$dir"/fchba-update-debuginfo-*.rpm 2>/dev/null) || fail "no debuginfo package beside $package"
mkdir "$work/root" "$work/debug"
rpm2cpio "$package" | (cd "$work/root" && cpio -idm --quiet)
rpm2cpio "$debuginfo" | (cd "$work/debug" && cpio -idm --quiet)
for program in "$work"/root/usr/bin/*; do
  name=${program#"$work/root"}
  if readelf -S "$program" | grep -q '\.debug_info'; then fail "$name is not stripped"; fi
  id=$(readelf -n "$program" | sed -n 's/.*Build ID: *//p')
  debug=$work/debug/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
  [ -n "$id" ] && readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' ||
    fail "$name: no debug symbols for build id '$id' in $debuginfo"
done

command -v rpmlint >/dev/null || { echo "rpmlint is not installed: its check is left out"; exit 0; }
rpmlint "$package" "$debuginfo" >"$work/rpmlint" 2>&1 || true
cat "$work/rpmlint"
if grep -E 'no-packager-tag|no-url-tag|^fchba-update\.[^:]*: [EW]: unstripped-binary-or-object' "$work/rpmlint"; then
  fail "rpmlint: a tag is missing or a program is not stripped"
fi
