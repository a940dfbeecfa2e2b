#!/usr/bin/env bash
# Ships quorle_cut the way a user gets it and checks each step: the release
# build, the manual page lint, an install from source into a prefix, the .deb
# checked by lintian, installed with dpkg, run once from PATH on the example
# and removed again, and the Windows zip: its layout, its text files in CR LF,
# its README.txt, the manual page as text with every bold and italic word
# and no word of Linux alone, the version resource of its .exe, and that .exe
# run on its example under Wine. Each package is built twice, in two build
# folders, and must come out the same, byte for byte.
# Installs with dpkg, so it runs as root (or with sudo -n).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

say() { printf 'ship: %s\n' "$*"; }
fail() {
  printf 'ship: FAILED: %s\n' "$*" >&2
  exit 1
}

source .ci/need.sh
can_be_root || fail "dpkg -i needs root or sudo -n"

need_build_tools
need_command groff groff-base
need_command mandoc mandoc
need_command dpkg-shlibdeps dpkg-dev
need_command man man-db
need_command lintian lintian
need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64
need_command wine wine wine64
install_needed || fail "cannot install what is missing"

# The one place that holds the version.
version=$(sed -n 's/^project(quorle_cut VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in project() of CMakeLists.txt"
say "version $version"

work=$(mktemp -d /tmp/quorle_cut-ship.XXXXXX)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then as_root dpkg -r quorle-cut >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# What a run on the example must leave: standard output and the pieces.
printf 'initializing.\r\nstart\r\n3 files has made.' >"$work/expected.out"
piece() { printf '=== begin ===\r\n%s\r\n=== end ===\r\n' "$1"; }
piece 'Title' >"$work/expected.0000"
piece 'Chapter 1 Onetext a' >"$work/expected.0001"
piece 'Chapter 2 Twotext b' >"$work/expected.0002"

# Runs "$@" in a fresh copy of the example in folder $2, as a user copies it
# first, and compares its output, status, standard error and pieces with the
# expected ones.
run_example() {
  local label=$1 example=$2 dir status=0
  shift 2
  dir=$(mktemp -d "$work/run.XXXXXX")
  cp "$example/quorle_cut.ini" "$example/novel.txt" "$dir"
  (cd "$dir" && "$@" </dev/null >"$dir/stdout" 2>"$dir/stderr") || status=$?
  [ "$status" -eq 0 ] || fail "$label: exit status $status"
  cmp -s "$dir/stdout" "$work/expected.out" ||
    fail "$label: standard output is $(od -c "$dir/stdout" | head -5)"
  [ ! -s "$dir/stderr" ] || fail "$label: standard error: $(cat "$dir/stderr")"
  for n in 0000 0001 0002; do
    cmp -s "$dir/chapter$n.txt" "$work/expected.$n" ||
      fail "$label: chapter$n.txt differs"
  done
  [ ! -e "$dir/chapter0003.txt" ] || fail "$label: a fourth piece"
  say "$label: the example gives the expected output and pieces"
}

# ---- release build and manual page ----
rm -rf build/release
cmake --workflow --preset release
page=build/release/quorle_cut.1
grep -q "^\.TH QUORLE_CUT 1 .* \"quorle_cut $version\"" "$page" ||
  fail "the manual page does not carry version $version"
lint=$(groff -man -ww -z "$page" 2>&1) || fail "groff: $lint"
[ -z "$lint" ] || fail "groff warns: $lint"
lint=$(mandoc -T lint "$page" 2>&1) || fail "mandoc: $lint"
[ -z "$lint" ] || fail "mandoc warns: $lint"
say "manual page renders without warnings (groff -ww, mandoc -T lint)"

# ---- cmake --install into a prefix ----
cmake --install build/release --prefix "$work/prefix" >/dev/null
for f in bin/quorle_cut share/man/man1/quorle_cut.1.gz \
  share/doc/quorle-cut/README.md share/doc/quorle-cut/copyright \
  share/doc/quorle-cut/changelog.gz \
  share/doc/quorle-cut/examples/quorle_cut.ini \
  share/doc/quorle-cut/examples/novel.txt; do
  [ -f "$work/prefix/$f" ] || fail "cmake --install left no $f"
done
gzip -dc "$work/prefix/share/man/man1/quorle_cut.1.gz" | cmp -s - "$page" ||
  fail "the installed manual page is not $page"
# The installed README is the user's: this version's, naming the example,
# the manual and how to start, and none of the developer's tools.
readme=$work/prefix/share/doc/quorle-cut/README.md
grep -q "^# quorle_cut $version\$" "$readme" || fail "README.md is not of version $version"
for word in /usr/share/doc/quorle-cut/examples 'man quorle_cut' quorle_cut.ini; do
  grep -qF "$word" "$readme" || fail "the installed README.md does not name $word"
done
! grep -qiE 'cmake|fuzz|gtest|ninja' "$readme" || fail "the installed README.md is the developer's"
# The page's date is the changelog's newest entry's.
newest=$(sed -n '1,/^ -- /s/^ -- .*  \(.*\)$/\1/p' doc/changelog)
date=$(date -u -d "$newest" +%Y-%m-%d)
grep -q "^\.TH QUORLE_CUT 1 $date " "$page" || fail "the manual page is not dated $date"
say "manual page of $version, dated $date as the changelog"
run_example "cmake --install" "$work/prefix/share/doc/quorle-cut/examples" \
  "$work/prefix/bin/quorle_cut"

# ---- the Debian package ----
(cd build/release && cpack -G DEB >/dev/null)
deb=build/release/quorle-cut_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"
[ "$(dpkg-deb -f "$deb" Package)" = quorle-cut ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no description"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "dependencies not computed"
say "$deb: $(dpkg-deb -f "$deb" Depends)"
# No error, no warning and no note either (the hardened build leaves none,
# and nothing is overridden); as root lintian says on standard error that it
# would rather not run so, which is no finding.
lint=$(lintian -I --fail-on error,warning,info "$deb" 2>&1) || fail "lintian: $lint"
root_note='running with root privileges is not recommended!'
lint=$(grep -vxF "$root_note" <<<"$lint" || true)
[ -z "$lint" ] || fail "lintian: $lint"
say "lintian -I $deb: no error, no warning, no note"
# Built again from scratch in another folder: the same bytes.
again=build/release-again
rm -rf "$again"
cmake --preset release -B "$again" >/dev/null
cmake --build "$again" >/dev/null
(cd "$again" && cpack -G DEB >/dev/null)
cmp -s "$deb" "$again/$(basename "$deb")" || fail "a second build gives another $deb"
say "two builds give the same $(sha256sum "$deb" | cut -d' ' -f1 | cut -c1-16)... $deb"

installed=yes
as_root dpkg -i "$deb" >/dev/null
hash -r
[ "$(command -v quorle_cut)" = /usr/bin/quorle_cut ] ||
  fail "quorle_cut on PATH is '$(command -v quorle_cut || true)', not /usr/bin/quorle_cut"
# The example as the manual page says: copied from where the package put it.
examples=/usr/share/doc/quorle-cut/examples
if grep -qs '^path-exclude=/usr/share/doc' /etc/dpkg/dpkg.cfg.d/*; then
  say "dpkg leaves out /usr/share/doc on this machine; the tree's example is run"
  examples=examples
fi
run_example "dpkg -i" "$examples" quorle_cut
[ "$(quorle_cut --version)" = "quorle_cut $version" ] ||
  fail "quorle_cut --version says '$(quorle_cut --version)'"
manpage=/usr/share/man/man1/quorle_cut.1.gz
if grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  say "dpkg leaves out manual pages on this machine; $manpage checked in the package"
  dpkg -L quorle-cut | grep -qx "$manpage" || fail "the package holds no $manpage"
else
  [ -f "$manpage" ] || fail "no $manpage after dpkg -i"
  man -aw quorle_cut | grep -qx "$manpage" || fail "man -w does not find $manpage"
  say "man -w quorle_cut: $manpage"
fi

as_root dpkg -r quorle-cut >/dev/null
installed=no
hash -r
! command -v quorle_cut >/dev/null || fail "quorle_cut is still on PATH after dpkg -r"
[ ! -e /usr/bin/quorle_cut ] && [ ! -e "$manpage" ] &&
  [ ! -e /usr/share/doc/quorle-cut ] || fail "dpkg -r left files behind"
! dpkg -s quorle-cut >/dev/null 2>&1 || fail "dpkg still knows quorle-cut"
say "dpkg -r removed the package cleanly"

# ---- the Windows zip ----
rm -rf build/windows
cmake --workflow --preset windows-zip >/dev/null
top=quorle_cut-${version}-win64
zip=build/windows/$top.zip
[ -f "$zip" ] || fail "cpack made no $zip"
listed=$(cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
want=$(printf "$top/%s\n" LICENSE README.txt examples/novel.txt \
  examples/quorle_cut.ini quorle_cut.exe quorle_cut.txt)
[ "$listed" = "$want" ] || fail "$zip holds
$listed
and not
$want"
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$root/$zip")
unpacked=$work/zip/$top
# Every text file with CR LF line ends, and otherwise as in the tree.
for f in README.txt LICENSE examples/quorle_cut.ini examples/novel.txt \
  quorle_cut.txt; do
  ! LC_ALL=C grep -qav $'\r$' "$unpacked/$f" || fail "$f in the zip has a line without CR LF"
done
for f in LICENSE examples/quorle_cut.ini examples/novel.txt; do
  tr -d '\r' <"$unpacked/$f" | cmp -s - <(tr -d '\r' <"$f") ||
    fail "$f in the zip differs from the tree's"
done
# README.txt is the zip's own: of this version, short, within 80 columns,
# naming the program, its settings file and its manual.
readme=$unpacked/README.txt
! LC_ALL=C grep -qa $'[\b\x1b\t]' "$readme" || fail "README.txt holds control characters"
grep -q "^quorle_cut $version for " "$readme" ||
  fail "README.txt does not begin with version $version"
[ "$(wc -l <"$readme")" -le 60 ] || fail "README.txt is longer than 60 lines"
! tr -d '\r' <"$readme" | grep -q '.\{80\}' ||
  fail "README.txt has a line of 80 columns or more"
for name in quorle_cut.exe quorle_cut.ini quorle_cut.txt; do
  grep -qF "$name" "$readme" || fail "README.txt does not name $name"
done
# The manual page as plain text: this version's, without the backspaces of
# bold or underline or the escapes of colour.
txt=$unpacked/quorle_cut.txt
! LC_ALL=C grep -qa $'[\b\x1b]' "$txt" || fail "quorle_cut.txt holds overstrike or escapes"
grep -q "^quorle_cut $version .*QUORLE_CUT(1)"$'\r$' "$txt" ||
  fail "quorle_cut.txt is not the manual page of version $version"
for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS' EXAMPLES; do
  grep -qx "$section"$'\r' "$txt" || fail "quorle_cut.txt has no $section"
done
# Windows has no /usr, man, cat or ulimit: the text names none of Linux's
# files, tools or keys, nor a file that the zip lacks.
for word in /usr/ /dev/ 'man -' 'cat -A' mkdir ulimit Ctrl-D csplit 'split(1)' \
  'cmake --install' append-only 'Linux shell' doc/windows.md '$ '; do
  ! grep -qF -- "$word" "$txt" || fail "quorle_cut.txt speaks of Linux: $(grep -F -- "$word" "$txt" | head -1)"
done
# Every word that the page sets in bold or italics is in the text. grotty's
# old output marks them, whatever the text was made with: a bold character
# struck over itself, an italic one over an underscore. Marked runs with
# only spaces between them are one phrase; each phrase must stand in the
# text, where any run of spaces and line ends counts as one space.
python3 - build/windows/quorle_cut.1 "$txt" <<'EOF' ||
import subprocess, sys
page, txt = sys.argv[1], sys.argv[2]
out = subprocess.run(["groff", "-man", "-T", "ascii", "-rHY=0", "-rwindows=1", "-P",
                      "-c", page], check=True, capture_output=True, text=True,
                     errors="replace").stdout
phrases = []
for line in out.split("\n"):
    cells = []  # (character, marked)
    i = 0
    while i < len(line):
        j = i
        while j + 2 < len(line) and line[j + 1] == "\b":
            j += 2  # "X BS X" or "_ BS X", maybe both: the last one stays
        cells.append((line[j], j > i))
        i = j + 1
    phrase, gap = "", ""
    for ch, marked in cells + [("", False)]:
        if marked:
            phrase += gap + ch
            gap = ""
        elif ch == " " and phrase:
            gap = " "
        else:
            if phrase.strip():
                phrases.append(phrase.strip())
            phrase, gap = "", ""
text = " ".join(open(txt, newline="").read().split())
lost = [p for p in phrases if p not in text]
known = ["would fail", "Windows reserves this name for a device",
         "Chapter 2 Twotext b", "into a device", "N files has made."]
lost += [k for k in known if k not in text]
if len(phrases) < 100:
    sys.exit("only %d bold or italic phrases found in the page" % len(phrases))
if lost:
    sys.exit("lost: " + "; ".join(lost[:10]))
print("ship: quorle_cut.txt holds all %d bold and italic phrases of the page"
      % len(phrases))
EOF
  fail "quorle_cut.txt lost words that the manual page sets in bold or italics"
# Built again from scratch in another folder: the same .exe and zip.
again=build/windows-again
rm -rf "$again"
cmake --preset windows -B "$again" >/dev/null
cmake --build "$again" >/dev/null
(cd "$again" && cpack -G ZIP >/dev/null)
cmp -s build/windows/quorle_cut.exe "$again/quorle_cut.exe" ||
  fail "a second build gives another quorle_cut.exe"
cmp -s "$zip" "$again/$top.zip" || fail "a second build gives another $zip"
say "two builds give the same quorle_cut.exe $(sha256sum "$again/quorle_cut.exe" | cut -c1-16)..." \
  "and $zip $(sha256sum "$zip" | cut -c1-16)..."
# The .exe must run alone: no MinGW runtime DLL may be needed beside it.
dlls=$(x86_64-w64-mingw32-objdump -p "$unpacked/quorle_cut.exe" |
  sed -n 's/^[[:space:]]*DLL Name: //p')
! grep -qi '^lib' <<<"$dlls" || fail "quorle_cut.exe needs $(grep -i '^lib' <<<"$dlls" | tr '\n' ' ')"
say "$zip: $top/ with quorle_cut.exe (needs $(tr '\n' ' ' <<<"$dlls"))," \
  "README.txt, LICENSE, quorle_cut.txt and examples/, the text in CR LF"
# The version resource: the numbers Windows compares and the texts it shows.
python3 - "$unpacked/quorle_cut.exe" "$version" <<'EOF' ||
import struct, sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2]

def text(key):
    # A key and its value, each in UTF-16LE and ended by a NUL; the value
    # starts on a four-byte boundary.
    at = data.find((key + "\0").encode("utf-16-le"))
    if at < 0:
        sys.exit("no %s" % key)
    at += 2 * (len(key) + 1)
    while data[at:at + 2] == b"\0\0":
        at += 2
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")

at = data.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO
if at < 0:
    sys.exit("no VS_FIXEDFILEINFO")
words = struct.unpack_from("<4I", data, at + 8)
parts = [int(p) for p in version.split(".")] + [0]
want = (parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])
if words[0:2] != want or words[2:4] != want:
    sys.exit("file and product version are %x.%x %x.%x" % words)
for key, value in [("ProductName", "quorle_cut"), ("FileVersion", version),
                   ("ProductVersion", version)]:
    if text(key) != value:
        sys.exit("%s is '%s', not '%s'" % (key, text(key), value))
if not text("FileDescription").startswith("quorle_cut: "):
    sys.exit("FileDescription is '%s'" % text("FileDescription"))
print("ship: quorle_cut.exe: %s %s, '%s'" % (
    text("ProductName"), text("FileVersion"), text("FileDescription")))
EOF
  fail "quorle_cut.exe carries no version resource for $version"
run_example "zip under wine" "$unpacked/examples" \
  "$root/cmake/wine-run.sh" "$unpacked/quorle_cut.exe"
