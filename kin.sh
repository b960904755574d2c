#!/usr/bin/env bash
# Build and start Kin, or build and run every test.
#   ./kin.sh          install what is missing, build, start kin
#   ./kin.sh test     install what is missing, build twice (plain, and with
#                     AddressSanitizer + UBSan), run the whole suite in both;
#                     then the engine's suites under ThreadSanitizer, then the
#                     Debian packages' install check (tests/install)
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
    libqt6help6 libqt6svg6 qt6-qpa-plugins libgl-dev libxxhash-dev libicu-dev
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
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

configure_and_build() {
    local dir=$1; shift
    cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

run_suite() {
    local dir=$1; shift
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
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
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        export LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0
        configure_and_build "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKIN_WERROR=ON -DKIN_SANITIZE=ON
        run_suite "$top/build-asan"
        # ThreadSanitizer, for the engine's suites only (QtCore alone).
        export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$top/tests/tsan.supp"
        configure_and_build "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIN_WERROR=ON -DKIN_TSAN=ON -DKIN_GUI=OFF
        run_suite "$top/build-tsan" -R '^(tst_engine|tst_searchrun|tst_similarity|hostile_(ReferenceModel|OptionSets|Unchanged|Faults)Test(_threads4)?)$'
        # Only as root with debootstrap; otherwise it says why it skips.
        "$top/tests/install/run.sh"
        ;;
    format|format-check)
        packages=(clang-format git)
        install_missing
        mode=(-i)
        [ "$1" = format-check ] && mode=(--dry-run -Werror)
        git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format "${mode[@]}"
        ;;
    deb)
        packages+=(debhelper dpkg-dev fakeroot lintian)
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
