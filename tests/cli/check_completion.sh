#!/usr/bin/env bash
# The bash completion of kin-search offers every option --help lists, and
# file names after the options that take a path.
#   check_completion.sh KIN_SEARCH COMPLETION
set -u
kin=$1
. "$2"
fail() { echo "check_completion: $*" >&2; exit 1; }

complete_line() { # words... -> COMPREPLY of the last word
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kin_search
}

complete_line kin-search --
offered=" ${COMPREPLY[*]} "
listed=$("$kin" --help | grep -oE -- '--[a-z][a-z0-9-]+' | sort -u)
[ -n "$listed" ] || fail "kin-search --help lists no option"
for option in $listed; do
    case $offered in *" $option "*) ;; *) fail "$option is not offered" ;; esac
done
for option in $offered; do
    grep -q -- "$option" <<<"$listed" || fail "$option is offered but --help does not list it"
done

complete_line kin-search --sk
[ "${COMPREPLY[*]}" = "--skip-empty --skip-same-file" ] || fail "--sk gave: ${COMPREPLY[*]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos" && touch "$work/photo list"
cd "$work" || exit 1
complete_line kin-search --name --source ph
[ "${COMPREPLY[*]}" = "photo list photos" ] || fail "after --source: ${COMPREPLY[*]}"
complete_line kin-search --threads ''
[ ${#COMPREPLY[@]} -eq 0 ] || fail "after --threads: ${COMPREPLY[*]}"
echo "check_completion: every option of --help is offered"
