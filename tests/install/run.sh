#!/usr/bin/env bash
# The Debian packages as a build daemon makes them and as a user gets them.
# First they are built in a fresh Debian 12 root with nothing but their
# Build-Depends, by a user without rights (dpkg-buildpackage -us -uc -b, their
# tests included) and read by lintian there. Then they are installed into
# another fresh root with apt and used as a user would (kin-search --version,
# a small search, kin without a display, kin under Xvfb up to its window and
# its help), removed, and nothing of theirs may be left.
#   tests/install/run.sh [DIST_DIR]
# DIST_DIR holds kin-search_*.deb and kin_*.deb to install; the build is then
# left out. Needs root and debootstrap; without either it says why and skips.
# It downloads about 500 MB from the mirror: the fresh root (35 MB, once a run,
# or never again with a cache), the Build-Depends (220 MB), lintian (50 MB),
# what the packages bring (130 MB) and Xvfb (60 MB).
#   KIN_INSTALL_MIRROR  the Debian mirror (default: the one this machine's apt uses)
#   KIN_INSTALL_CACHE   a folder kept between runs for a tarball of the fresh
#                       root, which then replaces debootstrap (default: none)
#   DEB_BUILD_OPTIONS   passed to the build (nocheck: without the tests)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

say() { echo "install check: $*"; }
skip() { say "SKIP: $*"; exit 0; }
fail() { say "FAIL: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root, for debootstrap and chroot"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"

# The first Debian archive (and security archive) this machine's apt reads.
host_uri() {
    grep -hoE "^(deb|URIs:)[[:space:]]+(\[[^]]*\][[:space:]]+)?https?://[^[:space:]]+/$1/?([[:space:]]|$)" \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
        2>/dev/null | grep -oE "https?://[^[:space:]]+" | head -n 1 || true
}
mirror=${KIN_INSTALL_MIRROR:-$(host_uri debian)}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(host_uri debian-security)

start=$SECONDS
work=$(mktemp -d "${TMPDIR:-/var/tmp}/kin-install.XXXXXX")
roots=()
cleanup() {
    local r m
    for r in "${roots[@]}"; do
        for m in "$r/dev" "$r/proc"; do
            mountpoint -q "$m" && umount -l "$m"
        done
    done
    # Never follow a mount that is still there into the host's files.
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# A fresh Debian 12 root in DIR, with apt reading the mirror, /proc and /dev.
fresh_root() {
    # Without a cache, the second root is unpacked from the first one's tarball.
    local dir=$1 step=$SECONDS cache=${KIN_INSTALL_CACHE:-$work}
    local tarball=$cache/bookworm-minbase.tar
    mkdir -p "$dir"
    roots+=("$dir")
    if [ -f "$tarball" ]; then
        tar -C "$dir" -xf "$tarball"
        say "fresh root unpacked from $tarball in $((SECONDS - step)) s"
    else
        debootstrap --variant=minbase bookworm "$dir" "$mirror" >"$work/debootstrap.log" 2>&1 ||
            { tail -n 20 "$work/debootstrap.log"; fail "debootstrap from $mirror"; }
        mkdir -p "$cache" && tar -C "$dir" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
        say "debootstrap --variant=minbase bookworm from $mirror in $((SECONDS - step)) s"
    fi
    # A folder of mktemp's is the user's alone; as /, it must be everyone's.
    chmod 755 "$dir"
    {
        echo "deb $mirror bookworm main"
        echo "deb $mirror bookworm-updates main"
        [ -z "$security" ] || echo "deb $security bookworm-security main"
    } >"$dir/etc/apt/sources.list"
    mount -t proc proc "$dir/proc"
    mount --bind /dev "$dir/dev"
}

root=
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }
apt_get() { in_root apt-get -q -y -o Dpkg::Use-Pty=0 "$@" >"$root/tmp/apt.log" 2>&1 ||
    { tail -n 30 "$root/tmp/apt.log"; fail "apt-get $*"; }; }
installed() { in_root dpkg-query -W -f '${db:Status-Status} ${binary:Package}\n' |
    awk '$1 == "installed" { print $2 }' | sort; }

if [ $# -ge 1 ]; then
    dist=$(cd "$1" && pwd)
else
    # As a build daemon builds: a root with only the Build-Depends, and a user
    # who cannot write outside their own folder (Rules-Requires-Root: no).
    root=$work/build-root
    fresh_root "$root"
    step=$SECONDS
    src=$root/home/builder/src/kin
    in_root useradd --create-home --shell /bin/sh builder
    mkdir -p "$src"
    if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$top" ls-files -z --cached --others --exclude-standard |
            (cd "$top" && xargs -0 cp -P --parents -t "$src")
    else
        tar -C "$top" --exclude='./build*' --exclude=./dist -cf - . | tar -C "$src" -xf -
    fi
    in_root chown -R builder: /home/builder/src
    profiles=()
    case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) profiles=(-P nocheck) ;; esac
    apt_get update
    apt_get build-dep "${profiles[@]}" /home/builder/src/kin
    brought=$(in_root dpkg-query -W -f '${db:Status-Status}\n' | grep -c '^installed$')
    say "apt-get build-dep installed the Build-Depends in $((SECONDS - step)) s ($brought packages in the root)"
    step=$SECONDS
    as_builder() { in_root runuser -u builder -- env -i PATH=/usr/bin:/bin HOME=/home/builder \
        LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}" DEB_BUILD_PROFILES="${profiles[*]:1}" "$@"; }
    as_builder sh -c "cd /home/builder/src/kin && dpkg-buildpackage -us -uc -b -j$(nproc)" \
        >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; fail "dpkg-buildpackage as builder"; }
    say "dpkg-buildpackage -us -uc -b as builder in $((SECONDS - step)) s" \
        "($(grep -oE '[0-9]+% tests passed.*' "$work/build.log" || echo 'tests not run'))"
    apt_get install --no-install-recommends lintian
    report=$(as_builder sh -c 'lintian --fail-on error,warning /home/builder/src/*.changes' 2>&1) ||
        fail "lintian: $report"
    [ -z "$report" ] || say "lintian: $report"
    say "lintian: no error and no warning"
    dist=$work/dist
    mkdir -p "$dist"
    cp "$root"/home/builder/src/*.deb "$dist/"
    # The build root is done with; the next is fresh.
    umount -l "$root/dev" "$root/proc"
    rm -rf --one-file-system "$root"
fi
debs=("$dist"/kin-search_*.deb "$dist"/kin_*.deb)
for deb in "${debs[@]}"; do [ -f "$deb" ] || fail "no package $deb"; done
say "packages ready after $((SECONDS - start)) s: ${debs[*]##*/}"

root=$work/root
fresh_root "$root"
# Everything on the root's own file system but the package manager's state,
# caches, logs and scratch space.
files() { in_root find / -xdev \( -path /tmp -o -path /var/tmp -o -path /var/cache -o -path /var/log \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /run -o -path /root \) -prune -o -print |
    LC_ALL=C sort; }

files >"$root/tmp/files-before"
installed >"$root/tmp/packages-before"
mkdir -p "$root/tmp/debs"
cp "${debs[@]}" "$root/tmp/debs/"
step=$SECONDS
apt_get update

# kin-search alone, as a server would have it: no window system comes with it.
apt_get install "./tmp/debs/$(basename "${debs[0]}")"
installed >"$root/tmp/packages-search"
brought=$(comm -13 "$root/tmp/packages-before" "$root/tmp/packages-search" | tr '\n' ' ')
say "apt-get install ./${debs[0]##*/} brought: $brought"
case " $brought " in
    *" libqt6gui6"* | *" libqt6widgets6"* | *" libx11-6"*) fail "kin-search pulls in a window system" ;;
esac
version=$(in_root kin-search --version | head -n 1) || fail "kin-search --version"
[ "$version" = "kin-search (Kin) $(dpkg-deb -f "${debs[0]}" Version)" ] || fail "kin-search --version said '$version'"
say "kin-search --version: $version"
mkdir -p "$root/tmp/s/docs" "$root/tmp/t/old"
echo one >"$root/tmp/s/docs/report.txt"
echo two >"$root/tmp/t/old/REPORT.odt"
echo three >"$root/tmp/t/old/other.txt"
pairs=$(in_root kin-search --name --source /tmp/s --target /tmp/t) || fail "kin-search exit status $?"
[ "$pairs" = "$(printf '/tmp/s/docs/report.txt\t/tmp/t/old/REPORT.odt')" ] || fail "kin-search found '$pairs'"
say "kin-search --name: $pairs"
# In German the pairs are the same bytes; what it says is German, from the
# catalog the package installs.
german=$(in_root env LANGUAGE=de kin-search --name --source /tmp/s --target /tmp/t 2>"$root/tmp/said") ||
    fail "kin-search in German: exit status $?"
[ "$german" = "$pairs" ] || fail "kin-search in German found '$german'"
grep -q 'gibt es 1 ähnliche Datei im Ziel' "$root/tmp/said" || fail "kin-search in German said '$(cat "$root/tmp/said")'"
say "kin-search in German: the same pairs, its summary in German"

apt_get install "./tmp/debs/$(basename "${debs[1]}")"
say "both packages installed in $((SECONDS - step)) s"
version=$(in_root kin --version | head -n 1) || fail "kin --version without a display"
[ "$version" = "kin (Kin) $(dpkg-deb -f "${debs[1]}" Version)" ] || fail "kin --version said '$version'"
say "kin --version (no display): $version"
in_root env LANGUAGE=fr kin --help | grep -q 'Affiche cette aide' ||
    fail "kin --help in French: '$(in_root env LANGUAGE=fr kin --help 2>&1)'"
say "kin --help in French, from the translations the package installs"
status=0
said=$(in_root kin 2>&1 >/dev/null) || status=$?
[ $status -eq 1 ] && [ "$(wc -l <<<"$said")" -eq 1 ] && grep -q 'needs a graphical session' <<<"$said" ||
    fail "kin without a display: status $status, '$said'"
say "kin without a display: status 1, '$said'"

# What apt shows of them: found by what they are for, and kin asks for
# kin-search and xdg-open without needing them.
found=$(in_root apt-cache search duplicate | awk '$1 == "kin" || $1 == "kin-search" { print $1 }' |
    sort | tr '\n' ' ')
[ "$found" = "kin kin-search " ] || fail "apt-cache search duplicate found '$found'"
fields=$(in_root dpkg-query -W -f '${Depends}|${Recommends}' kin)
case "$fields" in
    *kin-search*\|*) fail "kin depends on kin-search: $fields" ;;
    *\|*kin-search*xdg-utils* | *\|*xdg-utils*kin-search*) ;;
    *) fail "kin should recommend kin-search and xdg-utils: $fields" ;;
esac
say "apt-cache search duplicate: $found; kin recommends ${fields#*|}"

in_root dpkg-query -L kin kin-search | LC_ALL=C sort -u >"$root/tmp/shipped"

# The window, on a display of the root's own: Xvfb picks a free number.
apt_get install --no-install-recommends xvfb xauth xdotool
cat >"$root/tmp/window.sh" <<'EOF'
set -eu
export XDG_RUNTIME_DIR=/tmp/runtime-root
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>/tmp/display >/tmp/xvfb.log 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s /tmp/display ] && break; sleep 0.1; done
[ -s /tmp/display ] || { cat /tmp/xvfb.log; echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(cat /tmp/display)
give_up() {
    kill $kin 2>/dev/null || true
    cat /tmp/kin.log
    echo "$1"
    exit 1
}
# Waits up to a minute for a shown window of that title, while kin runs.
wait_for() {
    waited=0
    until xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
        kill -0 $kin 2>/dev/null || give_up "kin ended before showing '$1'"
        [ $waited -lt 600 ] || give_up "kin showed no window '$1'"
        # The help's own message when it finds no collection.
        ! xdotool search --onlyvisible --name '^Kin$' >/dev/null 2>&1 || give_up "kin showed a message box"
        sleep 0.1
        waited=$((waited + 1))
    done
}
started=$(date +%s%N)
kin >/tmp/kin.log 2>&1 &
kin=$!
wait_for Kinfinder
echo "kin showed its window after $((($(date +%s%N) - started) / 1000000)) ms on $DISPLAY"
# F1 opens the help, which the installed kin finds in /usr/share/kin.
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Kinfinder$' | head -n 1)" key F1
wait_for 'Kin Help'
echo "F1 opened the help window"
kill -TERM $kin
status=0
wait $kin || status=$?
[ $status -eq 0 ] || { cat /tmp/kin.log; echo "kin ended with status $status after SIGTERM"; exit 1; }
echo "kin closed on SIGTERM with status 0"
EOF
in_root sh /tmp/window.sh | sed 's/^/install check: /' || fail "kin under Xvfb"

# What a desktop and a software centre read, as installed.
report=$(desktop-file-validate "$root/usr/share/applications/org.velmoralab.Kin.desktop" 2>&1) &&
    [ -z "$report" ] || fail "desktop-file-validate: $report"
report=$(appstreamcli validate --no-net "$root/usr/share/metainfo/org.velmoralab.Kin.metainfo.xml" 2>&1) ||
    fail "appstreamcli: $report"
! grep -qE '^[EWI]: ' <<<"$report" || fail "appstreamcli: $report"
for page in kin kin-search; do
    report=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$report" ] || fail "man --warnings $page.1: $report"
done
say "desktop-file-validate, appstreamcli validate --no-net, man --warnings: silent"

step=$SECONDS
apt_get purge kin kin-search xvfb xauth xdotool
# kin's Recommends (xdg-utils) bring packages that those of the fresh root
# recommend or suggest (apt: ca-certificates; perl), which autoremove keeps.
apt_get -o APT::AutoRemove::RecommendsImportant=false -o APT::AutoRemove::SuggestsImportant=false \
    autoremove --purge
say "removed in $((SECONDS - step)) s"
left=$(in_root dpkg-query -W -f '${binary:Package} ${db:Status-Abbrev}\n' kin kin-search 2>/dev/null || true)
[ -z "$left" ] || fail "the package database still knows: $left"
installed >"$root/tmp/packages-after"
extra=$(comm -13 "$root/tmp/packages-before" "$root/tmp/packages-after" | tr '\n' ' ')
[ -z "$extra" ] || fail "packages left installed: $extra"
files >"$root/tmp/files-after"
# Ours: every path the two packages shipped that the fresh root did not have,
# and anything new that bears their names (caches, settings).
ours=$(comm -23 "$root/tmp/shipped" "$root/tmp/files-before" | comm -12 - "$root/tmp/files-after")
[ -z "$ours" ] || fail "left behind: $ours"
new=$(comm -13 "$root/tmp/files-before" "$root/tmp/files-after")
named=$(grep -iE 'kin|velmora' <<<"$new" || true)
[ -z "$named" ] || fail "left behind: $named"
[ -z "$new" ] || say "left by dependencies that came and went, none of ours: $(tr '\n' ' ' <<<"$new")"
say "PASS: nothing of kin or kin-search is left; $((SECONDS - start)) s in all"
