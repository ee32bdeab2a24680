#!/usr/bin/env bash
# The Windows download, checked as a user gets it: unpacks the windows
# preset's zip with unzip and checks what it holds (the member list and its
# SHA-256 file, the READMEs and LICENSE.txt as UTF-8 with a byte order mark
# and CR LF lines, a static and stripped .exe with its manifest, version
# resource and icon). The .exe's behaviour under Wine is the wine preset's.
#
#   zip_check.sh SOURCE BUILD     (the test of cmake --workflow --preset windows-checks,
#                                  which packs the zip before)
set -euo pipefail
cd "$1"
win_build=$2
mingw=x86_64-w64-mingw32
# shellcheck source=tests/checks.sh
source tests/checks.sh
needs "$mingw-objdump" "$mingw-nm" unzip wrestool icotool perl iconv

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$win_build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
description=$(cache_value CMAKE_PROJECT_DESCRIPTION)
package=d88cut-$version-win64
zip=$win_build/$package.zip
[ -f "$zip" ] || stop zip "$zip is missing: cpack --preset windows makes it"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the zip -------------------------------------------------------------------
section "the zip: $zip ($(stat -c %s "$zip") bytes)"
unpacked=$work/unpacked
mkdir "$unpacked"
(cd "$unpacked" && unzip -q "$zip")
members="$package/LICENSE.txt
$package/README.ja.txt
$package/README.txt
$package/d88cut.exe"
if [ "$(unzip -Z1 "$zip" | LC_ALL=C sort)" = "$members" ] &&
   [ "$(cd "$unpacked" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)" = "$package
$members" ]; then
    pass zip-members "one folder $package/ with d88cut.exe, README.txt, README.ja.txt and LICENSE.txt, nothing else"
else
    # The checks below look at the unpacked files; without them they cannot.
    stop zip-members "the zip holds [$(unzip -Z1 "$zip" | tr '\n' ' ')]"
fi
dir=$unpacked/$package

# What a user checks the download against, in the form sha256sum -c reads.
if [ "$(cat "$zip.sha256")" = "$(cd "$(dirname "$zip")" && sha256sum "$package.zip")" ] &&
   (cd "$(dirname "$zip")" && sha256sum --quiet -c "$package.zip.sha256"); then
    pass zip-checksum "$package.zip.sha256 beside the zip matches it"
else
    fail zip-checksum "$package.zip.sha256 is missing or does not match the zip"
fi

# UTF-8 with a byte order mark and CR LF: Notepad of every Windows version
# reads that as UTF-8 and shows the lines.
bom=$'\xef\xbb\xbf'
if { printf '%s' "$bom"; LC_ALL=C sed 's/$/\r/' LICENSE; } | cmp -s - "$dir/LICENSE.txt"; then
    pass license "LICENSE.txt is LICENSE with a byte order mark and CR LF line ends"
else
    fail license "LICENSE.txt is not LICENSE with a byte order mark and CR LF line ends"
fi

for name in README.txt README.ja.txt; do
    readme=$dir/$name
    lines=$(wc -l <"$readme")
    crlf_lines=$(LC_ALL=C grep -c $'\r$' "$readme" || true)
    inner_cr=$(LC_ALL=C grep -c $'\r.' "$readme" || true)
    if [ "$(head -c 3 "$readme")" = "$bom" ] && iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 &&
       [ "$lines" -gt 0 ] && [ "$crlf_lines" = "$lines" ] && [ "$inner_cr" = 0 ] &&
       [ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = 0d0a ]; then
        pass "$name-encoding" "$name is UTF-8 with a byte order mark, all $lines lines ending in CR LF"
    else
        fail "$name-encoding" "$name: no byte order mark or no valid UTF-8, or $lines lines, $crlf_lines ending in CR LF, $inner_cr with a CR inside"
    fi
    if grep -qE '@[A-Za-z_]+@' "$readme"; then
        fail "$name-placeholders" "$name still has a @placeholder@"
    fi
done
# The title carries the version, and the parts a new user needs are there;
# the manual is written for Windows, with nothing of a POSIX shell.
readme=$dir/README.txt
if [ "$(head -n 1 "$readme")" = "${bom}d88cut $version for 64-bit Windows"$'\r' ] &&
   grep -q 'Press Enter to close this window\.' "$readme" && grep -q 'GAME_files' "$readme" &&
   grep -q '"Run anyway"' "$readme" && grep -q 'Unblock' "$readme" && grep -q 'MIT' "$readme" &&
   grep -q 'PowerShell' "$readme" && ! grep -qE 'iconv|LANG|LC_ALL|mkdir cut &&|\./--help' "$readme"; then
    pass readme-text "README.txt names version $version, the drop, cmd and PowerShell, SmartScreen and the licence, and no POSIX forms"
else
    fail readme-text "README.txt lacks its title with version $version or a part for new users, or names POSIX forms"
fi
readme=$dir/README.ja.txt
if [ "$(head -n 1 "$readme")" = "${bom}d88cut $version（64 ビット Windows 版）"$'\r' ] &&
   grep -q 'Enter キーを押すと、このウィンドウを閉じます。' "$readme" && grep -q 'GAME_files' "$readme" &&
   grep -q 'MIT' "$readme" && ! grep -qE 'iconv -f|LANG=' "$readme"; then
    pass readme-ja-text "README.ja.txt is the Japanese manual for version $version"
else
    fail readme-ja-text "README.ja.txt lacks its title with version $version or its parts"
fi

exe=$dir/d88cut.exe
# Only the system's own DLLs: any other would have to be shipped beside it.
dlls=$("$mingw-objdump" -p "$exe" | sed -n 's/^\tDLL Name: //p' | LC_ALL=C sort | paste -sd ' ')
if [ "$dlls" = "KERNEL32.dll msvcrt.dll" ]; then
    pass exe-static "d88cut.exe ($(stat -c %s "$exe") bytes) imports only $dlls"
else
    fail exe-static "d88cut.exe imports $dlls"
fi
# The tool throws nothing and formats its own text: past 100 KiB, the C++
# runtime's exception support (about 100 KiB more) or MinGW's C99 printf
# (about 21 KiB) is back in.
if [ "$(stat -c %s "$exe")" -le 102400 ]; then
    pass exe-size "d88cut.exe is within 100 KiB"
else
    fail exe-size "d88cut.exe is $(stat -c %s "$exe") bytes, over 100 KiB"
fi
# No object of the tool, its reader or its words asks for the printf family.
objects=$(find "$win_build/CMakeFiles" -path '*/d88cut.dir/*.obj' -o -path '*/d88image.dir/*.obj' \
    -o -path '*/d88catalogue.dir/*.obj')
printf_calls=$(for object in $objects; do "$mingw-nm" -u "$object"; done |
    grep -o '[_A-Za-z0-9]*printf[_A-Za-z0-9]*' | LC_ALL=C sort -u | paste -sd ' ' || true)
if [ -n "$objects" ] && [ -z "$printf_calls" ]; then
    pass exe-no-printf "the tool's $(wc -w <<<"$objects") objects call no printf"
else
    fail exe-no-printf "the tool's objects call ${printf_calls:-nothing, or none was found}"
fi
sections=$("$mingw-objdump" -h "$exe")
symbols=$("$mingw-objdump" -t "$exe")
if ! grep -q '\.debug' <<<"$sections" && grep -qx 'no symbols' <<<"$symbols"; then
    pass exe-stripped "d88cut.exe has no symbols and no debug sections"
else
    fail exe-stripped "d88cut.exe still has symbols or debug sections"
fi

# What Explorer's Properties and (Get-Item d88cut.exe).VersionInfo show.
cat >"$work/version.expected" <<EOF
FileVersion(fixed)=$version.0
ProductVersion(fixed)=$version.0
StringFileInfo/040904B0/CompanyName=d88cut developers
StringFileInfo/040904B0/FileDescription=$description
StringFileInfo/040904B0/FileVersion=$version
StringFileInfo/040904B0/InternalName=d88cut
StringFileInfo/040904B0/LegalCopyright=$(grep '^Copyright (c) ' LICENSE), MIT License
StringFileInfo/040904B0/OriginalFilename=d88cut.exe
StringFileInfo/040904B0/ProductName=d88cut
StringFileInfo/040904B0/ProductVersion=$version
VarFileInfo/Translation=0409 04B0
EOF
if wrestool -x --raw -t 16 "$exe" | perl tests/windows/pe_version.pl >"$work/version.got" &&
   cmp -s "$work/version.expected" "$work/version.got"; then
    pass exe-version "the version resource names d88cut $version"
else
    fail exe-version "the version resource is not the expected one"
    diff -u "$work/version.expected" "$work/version.got" | sed 's/^/  /' || true
fi

# The icon: the group that Explorer picks from, 16, 32, 48 and 256 pixels
# (the last as PNG), as the build drew it (wrestool pads the last image).
icon=$win_build/d88cut.ico
if wrestool -x -t 14 "$exe" >"$work/icon.ico" &&
   cmp -s -n "$(stat -c %s "$icon")" "$icon" "$work/icon.ico" &&
   [ "$(icotool -l "$work/icon.ico" | sed 's/.*--width=\([0-9]*\) .*--bit-depth=\([0-9]*\).*/\1:\2/' | paste -sd ' ')" = "16:32 32:32 48:32 256:32" ]; then
    pass exe-icon "d88cut.exe carries its icon in 16, 32, 48 and 256 pixels"
else
    fail exe-icon "d88cut.exe lacks the icon the build drew"
fi

# The manifest: Windows 7 to 11 as supported systems, no elevation, long paths.
manifest=$(wrestool -x --raw -t 24 "$exe" | tr -d '\r' || true)
supported=$({ grep -o 'supportedOS Id="{[0-9a-f-]*}"' <<<"$manifest" || true; } | sed 's/.*{\(.*\)}.*/\1/' | paste -sd ' ')
if [ "$supported" = "35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a" ] &&
   grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' <<<"$manifest" &&
   grep -q '<ws2:longPathAware>true</ws2:longPathAware>' <<<"$manifest"; then
    pass exe-manifest "the manifest names Windows 7, 8, 8.1 and 10/11, asInvoker and long paths"
else
    fail exe-manifest "the manifest lacks supportedOS for Windows 7 to 11, asInvoker or longPathAware"
fi

checks_done
