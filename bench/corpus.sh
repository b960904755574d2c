# Sourced by the benchmark scripts: corpus_of SHAPE FILES prints the folder of
# a corpus made once by the shared corpus maker ($corpus) under $work, with
# the seed every script uses, so their figures speak of the same trees.
corpus_of() { # shape files -> dir
    local dir="$work/$1-$2"
    if [ ! -f "$dir/.done" ]; then
        rm -rf "$dir"
        python3 "$corpus" "$dir" --shape "$1" --files "$2" --seed 7 >/dev/null
        touch "$dir/.done"
    fi
    echo "$dir"
}
