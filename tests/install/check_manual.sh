#!/usr/bin/env bash
# Checks that a manual page lists exactly the options, each with its value, that the program's
# --help lists:
#   check_manual.sh PAGE PROGRAM
# PAGE is the troff source (plain or gzipped). Exits 1 and shows both lists when they differ.
set -euo pipefail
page=$1
program=$2

# "  --method fcm|hcm|none       method ..." gives "--method fcm|hcm|none": the value is the word
# after a single space; a description stands after two or more.
help_options() {
    "$program" --help | sed -n 's/^  \(--[a-z][a-z-]*\)\( [^ ][^ ]*\)\{0,1\}.*/\1\2/p' | sort
}

# In the OPTIONS section each option is the line after ".TP": ".BI \-\-clusters " C"" gives
# "--clusters C". Plain quotes there only group a macro's arguments; a quote shown is "\(dq".
page_options() {
    { case "$page" in *.gz) gzip -dc "$page" ;; *) cat "$page" ;; esac; } |
        awk '/^\.SH / { inside = ($2 == "OPTIONS") } inside && tag { print; tag = 0 }
             inside && /^\.TP/ { tag = 1 }' |
        sed -e 's/^\.[A-Z]* //' -e 's/"//g' -e 's/\\(dq/"/g' -e 's/\\-/-/g' \
            -e 's/\\f[BIRP]//g' -e 's/  */ /g' -e 's/ $//' |
        sort
}

help_list=$(help_options)
page_list=$(page_options)
if [ -z "$help_list" ]; then
    echo "error: $program --help lists no options" >&2
    exit 1
fi
if [ "$help_list" != "$page_list" ]; then
    echo "error: $page and $program --help list different options" >&2
    diff <(echo "$help_list") <(echo "$page_list") | sed 's/^</  --help:/; s/^>/  page:  /' >&2
    exit 1
fi
echo "$page: $(echo "$page_list" | wc -l) options, as --help lists them"
