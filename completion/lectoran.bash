# Bash completion for the reader's four names (snowler, pikrel, mildon,
# corvane) and for lectoran-import.
#
# The reader: a first word is completed from the book names of the edition
# the command's name picks (as the program itself lists them with
# --book-names), ignoring case; a name of several words is offered whole.
# --with= takes edition words separated by commas, --in= a book name, and a
# word beginning with "-" is completed from the options. The importer: options, the module names
# of the SWORD library (lectoran-import --list), then the edition word. The
# edition words are the reader's own: its --help lists them.

# Prints the editions' command words, one a line, as reader $1 lists its
# switches at the prompt in --help ("  web   switch to the World English ...").
_lectoran_edition_words() {
    "$1" --help 2>/dev/null | awk '$2 == "switch" && $3 == "to" { print $1 }'
}

# Adds to COMPREPLY every line of standard input that begins with $1,
# ignoring case; blanks inside a choice are escaped, so that it stays one
# word when it is the only choice.
_lectoran_add_matching() {
    local prefix=$1 choice
    local nocase=0
    shopt -q nocasematch && nocase=1
    shopt -s nocasematch
    while IFS= read -r choice; do
        [ -n "$choice" ] || continue
        if [[ $choice == "$prefix"* ]]; then
            COMPREPLY+=("${choice// /\\ }")
        fi
    done
    [ "$nocase" = 1 ] || shopt -u nocasematch
}

_lectoran() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]}
    COMPREPLY=()

    # --with=EDITIONS or --with EDITIONS. Bash splits "--with=dr" into
    # "--with", "=" and "dr" (the "=" alone while nothing follows it).
    local with=0 head= editions=$cur
    if [[ $cur == --with=* ]]; then
        with=1 head=--with= editions=${cur#--with=}
    elif [ "$cur" = "=" ] && [ "$prev" = "--with" ]; then
        with=1 head="=" editions=
    elif [ "$prev" = "--with" ]; then
        with=1
    elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -ge 2 ] &&
        [ "${COMP_WORDS[COMP_CWORD - 2]}" = "--with" ]; then
        with=1
    fi
    if [ "$with" = 1 ]; then
        # The word after the last comma is completed; those before it stay.
        local before= last=$editions word
        if [[ $editions == *,* ]]; then
            before=${editions%,*},
            last=${editions##*,}
        fi
        for word in $(_lectoran_edition_words "$program"); do
            [[ $word == "$last"* ]] && COMPREPLY+=("$head$before$word")
        done
        compopt -o nospace 2>/dev/null
        return 0
    fi

    # --in=BOOK or --in BOOK, before a search: a book name.
    if [ "$prev" = "--in" ] || { [ "$prev" = "=" ] && [ "$COMP_CWORD" -ge 2 ] &&
        [ "${COMP_WORDS[COMP_CWORD - 2]}" = "--in" ]; }; then
        _lectoran_add_matching "${cur//\\ / }" < <("$program" --book-names 2>/dev/null | grep -v '^\[Running ')
        return 0
    fi

    if [[ $cur == -* ]]; then
        local option
        for option in --with= --columns --in= --exact --all --help --version --book-names --make-index -w; do
            [[ $option == "$cur"* ]] && COMPREPLY+=("$option")
        done
        [[ ${COMPREPLY[0]-} == --with= || ${COMPREPLY[0]-} == --in= ]] && compopt -o nospace 2>/dev/null
        return 0
    fi

    # The book is the first word that is not an option.
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --with | --in) ((i++)) ;;
            = | -* | --with=*) ;;
            *) return 0 ;;
        esac
    done
    # A typed blank is escaped in the word; the names hold plain blanks.
    local prefix=${cur//\\ / }
    # (The Vulgate's edition announces itself on a line of its own first.)
    _lectoran_add_matching "$prefix" < <("$program" --book-names 2>/dev/null | grep -v '^\[Running ')
    return 0
}

_lectoran_import() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    if [ "$prev" = "--sword-path" ]; then
        COMPREPLY=($(compgen -d -- "$cur"))
        return 0
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--sword-path --list --help" -- "$cur"))
        return 0
    fi
    # The words before this one that are not options: the module, then the
    # edition.
    local i positional=0 library=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --sword-path)
                library=(--sword-path "${COMP_WORDS[i + 1]}")
                ((i++))
                ;;
            -*) ;;
            *) ((positional++)) ;;
        esac
    done
    case $positional in
        0)
            local modules
            modules=$("${COMP_WORDS[0]}" "${library[@]}" --list 2>/dev/null | awk '{ print $1 }')
            COMPREPLY=($(compgen -W "$modules" -- "$cur"))
            ;;
        1)
            # The reader installed beside the importer knows the editions.
            local reader=${COMP_WORDS[0]%lectoran-import}snowler
            COMPREPLY=($(compgen -W "$(_lectoran_edition_words "$reader")" -- "$cur"))
            ;;
    esac
    return 0
}

complete -F _lectoran snowler pikrel mildon corvane
complete -F _lectoran_import lectoran-import
