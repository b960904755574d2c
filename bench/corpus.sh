# Sourced by the benchmark scripts: corpus_of SHAPE FILES [MAX_BYTES] prints
# the folder of a corpus made once by the corpus maker ($corpus, by default
# bench/make_corpus.py) under $work, with the seed every script uses, so their
# figures speak of the same trees. MAX_BYTES (e.g. 4G) lifts the maker's
# ceiling of 256 MiB; it is part of the folder's name, so a corpus of other
# sizes never passes for the default.
corpus_of() { # shape files [max-bytes] -> dir
    local dir="$work/$1-$2" limit=()
    if [ -n "${3:-}" ]; then
        dir="$dir-$3"
        limit=(--max-bytes "$3")
    fi
    if [ ! -f "$dir/.done" ]; then
        rm -rf "$dir"
        python3 "$corpus" "$dir" --shape "$1" --files "$2" --seed 7 "${limit[@]}" >/dev/null
        touch "$dir/.done"
    fi
    echo "$dir"
}

# Installs the peers the benchmarks run beside kin-search, when missing
# (root or sudo).
need_peers() {
    local missing=() tool
    for tool in jdupes fdupes rdfind; do command -v "$tool" >/dev/null || missing+=("$tool"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}
