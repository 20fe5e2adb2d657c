#!/usr/bin/env bash
# Checks the bash completion of clustrova-cli against what the program's --help lists:
#   check_completion.sh COMPLETION PROGRAM
# every option is offered after "-", an option already given is not offered again, each option
# whose value is one of a few words offers exactly those words (after a space or "="), --output
# offers files and --layers folders only.
set -euo pipefail
completion=$(realpath "$1")
program=$2
failures=0

# The words offered for a command line whose last word is being typed, one a line, sorted.
complete_line() {
    bash --norc --noprofile -c '
        source "$1"; shift
        function=$(complete -p clustrova-cli | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
        [ -n "$function" ] || { echo "no completion for clustrova-cli" >&2; exit 1; }
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        "$function"
        printf "%s\n" "${COMPREPLY[@]}"' check "$completion" clustrova-cli "$@" | sort
}

expect() {
    local name=$1 wanted=$2
    shift 2
    local got
    got=$(complete_line "$@")
    if [ "$got" != "$wanted" ]; then
        echo "error: completion of '$*' ($name):" >&2
        diff <(echo "$wanted") <(echo "$got") | sed 's/^</  wanted:/; s/^>/  offered:/' >&2 || true
        failures=$((failures + 1))
    fi
}

help_text=$("$program" --help)
options=$(sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p' <<<"$help_text" | sort)
[ -n "$options" ] || { echo "error: $program --help lists no options" >&2; exit 1; }
expect "every option" "$options" --
expect "every option" "$options" -
expect "not given twice" "$(grep -vx -- --seed <<<"$options" | grep -vx -- --json)" \
    in.bmp --seed 3 --json --
expect "after --, a file" "" -- --

# "  --init random-colours|random-samples|..." lists the words --init takes.
choices=$(sed -n 's/^  \(--[a-z][a-z-]*\) \([a-z-]*|[a-z|-]*\).*/\1 \2/p' <<<"$help_text")
[ "$(wc -l <<<"$choices")" -ge 5 ] || { echo "error: too few word options in --help" >&2; exit 1; }
while read -r option words; do
    wanted=$(tr '|' '\n' <<<"$words" | sort)
    expect "$option's words" "$wanted" in.bmp "$option" ""
    expect "$option's words after =" "$wanted" in.bmp "$option" "=" ""
    prefix=$(head -n 1 <<<"$wanted" | cut -c 1-2)
    expect "$option's words from a prefix" "$(grep "^$prefix" <<<"$wanted")" \
        in.bmp "$option" "$prefix"
done <<<"$choices"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/out" "$folder/other"
touch "$folder/out.bmp" "$folder/photo.jpg"
cd "$folder"
expect "--output: files and folders" "$(printf '%s\n' other out out.bmp | sort)" \
    in.bmp --output o
expect "--layers: folders only" "$(printf '%s\n' other out | sort)" in.bmp --layers ""
expect "INPUT: any file" "photo.jpg" ph
expect "a number: nothing" "" in.bmp --clusters ""

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "$completion: $(wc -l <<<"$options") options and $(wc -l <<<"$choices") word lists"
