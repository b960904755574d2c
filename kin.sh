#!/usr/bin/env bash
# Build and start Kin, or build and run every test.
#   ./kin.sh          install what is missing, build, start kin
#   ./kin.sh test     install what is missing, build twice (plain, and with
#                     AddressSanitizer + UBSan), run the whole suite in both
#                     (as root, the suites that meet file rights once more as
#                     nobody); then the engine's suites under ThreadSanitizer,
#                     those of the Content test again with digests of two bits,
#                     then the Debian packages' build in a clean root and their
#                     install check (tests/install, as root with debootstrap)
#   ./kin.sh build    install what is missing and build only
#   ./kin.sh format   format every C++ source with the project's .clang-format
#   ./kin.sh format-check
#                     fail, naming the place, where a source is not formatted
#   ./kin.sh deb      install the packaging tools, build the Debian packages
#                     from a copy of the tree into dist/ and run lintian on them
#                     (DEB_BUILD_OPTIONS=nocheck skips their tests)
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools qt6-svg-dev
    qt6-l10n-tools qt6-translations-l10n
    libqt6help6 libqt6svg6 qt6-qpa-plugins libgl-dev libxxhash-dev libicu-dev libssl-dev
    python3 util-linux xvfb xauth desktop-file-utils appstream man-db
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "kin.sh: installing ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    # On a desktop just started, unattended upgrades may hold the package
    # manager's locks for minutes: wait for them rather than fail at once.
    wait_for_apt
    local wait=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${wait[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# dpkg's and apt's locks as /proc/locks names them (MAJOR:MINOR:INODE, in hex
# but the inode), which any user may read, root or not.
apt_lock_ids() {
    local f dev ino
    for f in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
        /var/cache/apt/archives/lock; do
        read -r dev ino < <(stat -L -c '%d %i' "$f" 2>/dev/null) || continue
        printf '%02x:%02x:%s\n' $((((dev >> 8) & 0xfff) | ((dev >> 32) & ~0xfff))) \
            $(((dev & 0xff) | ((dev >> 12) & ~0xff))) "$ino"
    done
}

apt_busy() {
    local ids
    ids=$(apt_lock_ids)
    [ -n "$ids" ] && grep -qwF -f <(echo "$ids") /proc/locks 2>/dev/null
}

# apt-get waits for dpkg's lock when told (DPkg::Lock::Timeout), but not for
# the lock of its lists that update takes.
wait_for_apt() {
    apt_busy || return 0
    echo "kin.sh: another package manager is at work; waiting for it to finish (up to 10 min)" >&2
    local waited=0
    while apt_busy && [ $waited -lt 600 ]; do
        sleep 1
        waited=$((waited + 1))
    done
}

jobs=$(nproc 2>/dev/null || echo 2)

configure_and_build() {
    local dir=$1; shift
    # Debian's python3, which the list above installs, runs the scripted suites:
    # one of a user's own (under a home folder) may be out of nobody's reach.
    cmake -S "$top" -B "$dir" -G Ninja -DPython3_EXECUTABLE=/usr/bin/python3 "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

run_suite() {
    local dir=$1; shift
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

# As root a mode-000 file is still readable and mounts succeed, so a test or
# a fixture that holds only for root would pass unseen: the suites labelled
# "rights" run once more as nobody, on a private copy of the tree and of the
# build in /tmp, which a mount namespace lays over the original paths (the
# programs name each other by them), so the run writes nothing elsewhere.
run_unprivileged() {
    local build=$1 user=nobody
    if [ "$(id -u)" -ne 0 ]; then
        echo "kin.sh: the suites ran as $(id -un), not root; no second run without rights" >&2
        return 0
    fi
    if ! id -u "$user" >/dev/null 2>&1; then
        echo "kin.sh: SKIP the run without rights: there is no user $user" >&2
        return 0
    fi
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "kin.sh: SKIP the run without rights: no mount namespace can be made here" >&2
        return 0
    fi
    local private
    private=$(mktemp -d /tmp/kin-unprivileged.XXXXXX)
    mkdir "$private/src" "$private/build" "$private/home"
    tar -C "$top" --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . | tar -C "$private/src" -xf -
    mkdir -p "$private/src/${build#"$top"/}"
    tar -C "$build" --exclude='*.o' --exclude=./Testing -cf - . | tar -C "$private/build" -xf -
    chown -R "$user:" "$private"
    echo "kin.sh: the suites that meet file rights, again as $user" >&2
    local status=0
    unshare --mount --propagation private bash -s "$top" "$build" "$private" "$user" "$jobs" <<'EOF' || status=$?
set -eu
top=$1 build=$2 private=$3 user=$4 jobs=$5
as_user() { setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "$@"; }
# Where the way to the tree is shut to the user, a bare folder in memory
# takes the place of the first folder it cannot pass.
way=
IFS=/ read -r -a parts <<<"${top#/}"
for part in "${parts[@]}"; do
    way=$way/$part
    if ! as_user test -x "$way"; then
        mount -t tmpfs -o mode=755 kin-unprivileged "$way"
        mkdir -p "$top"
        break
    fi
done
mount --bind "$private/src" "$top"
mount --bind "$private/build" "$build"
cd "$private/home"
as_user env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$private/home" TMPDIR=/tmp LC_ALL=C.UTF-8 \
    ctest --test-dir "$build" -L '^rights$' --output-on-failure -j "$jobs"
EOF
    rm -rf "$private"
    return $status
}

case "${1:-run}" in
    run)
        install_missing
        configure_and_build "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        shift || true
        exec "$top/build/app/kin" "$@"
        ;;
    build)
        install_missing
        configure_and_build "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        ;;
    test)
        install_missing
        configure_and_build "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIN_WERROR=ON
        run_suite "$top/build"
        run_unprivileged "$top/build"
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        export LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0
        configure_and_build "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKIN_WERROR=ON -DKIN_SANITIZE=ON
        run_suite "$top/build-asan"
        # ThreadSanitizer, for the engine's suites only (QtCore alone).
        export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$top/tests/tsan.supp"
        configure_and_build "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIN_WERROR=ON -DKIN_TSAN=ON -DKIN_GUI=OFF
        run_suite "$top/build-tsan" -R '^(tst_engine|tst_searchrun|tst_similarity|tst_threads|tst_savedset|hostile_(ReferenceModel|OptionSets|Unchanged|Faults)Test(_threads4)?)$'
        # Digests of two bits: files of one size share them, and the byte
        # comparisons alone tell them apart (the suites of the Content test).
        configure_and_build "$top/build-weak" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIN_WERROR=ON -DKIN_GUI=OFF -DKIN_WEAK_DIGEST=ON
        run_suite "$top/build-weak" -R '^(tst_engine|tst_searchrun|hostile_(ReferenceModel|OptionSets)Test)$'
        # Only as root with debootstrap; otherwise it says why it skips.
        "$top/tests/install/run.sh"
        echo "kin.sh: every suite passed, in $((SECONDS / 60)) min $((SECONDS % 60)) s" >&2
        ;;
    format|format-check)
        packages=(clang-format git)
        install_missing
        mode=(-i)
        [ "$1" = format-check ] && mode=(--dry-run -Werror)
        git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format "${mode[@]}"
        ;;
    deb)
        packages+=(debhelper dpkg-dev fakeroot lintian bash-completion)
        install_missing
        version=$(dpkg-parsechangelog -S Version)
        # dpkg-buildpackage writes beside the source folder: build from a copy
        # inside dist/, so nothing lands outside the project.
        copy="$top/dist/src/kin-$version"
        rm -rf "$top/dist" && mkdir -p "$copy"
        if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
            git -C "$top" ls-files -z --cached --others --exclude-standard |
                (cd "$top" && xargs -0 cp -P --parents -t "$copy")
        else
            tar -C "$top" --exclude='./build*' --exclude=./dist -cf - . | tar -C "$copy" -xf -
        fi
        (cd "$copy" && dpkg-buildpackage -us -uc -b -j"$jobs")
        mv "$top/dist/src/"*.*deb "$top/dist/src/"*.buildinfo "$top/dist/src/"*.changes "$top/dist/"
        rm -rf "$top/dist/src"
        ls "$top/dist/"*.deb
        lintian --display-info --fail-on error,warning "$top/dist/"*.changes
        echo "kin.sh: lintian reports no error and no warning" >&2
        ;;
    *)
        echo "usage: $0 [run|build|test|format|format-check|deb]" >&2
        exit 2
        ;;
esac
