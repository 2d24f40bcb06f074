# bash completion for peltra: its commands and options, each command's FILE by kind (a
# button program .CVX, an EEPROM image .CVE, or for download-eeprom also .HEX and .IHEX, in
# any case, and folders), and for --port, --com1 and --com2 the ports `peltra list-ports`
# finds but the system console (it opens no port, so completing never touches a device).
#
# Names are data: every candidate is added as it is, never through compgen -W or an
# unquoted expansion, which would run a $(...) in a port's name or expand a '*' in a file's;
# -o filenames has bash quote each one as it goes onto the line.

# Folders, and the files whose extension is one of $2... in any case.
_peltra_files() {
    local cur=$1 name extension
    shift
    compopt -o filenames 2>/dev/null
    COMPREPLY=()
    while IFS= read -r name; do
        if [[ -d $name ]]; then
            COMPREPLY+=("$name")
            continue
        fi
        for extension; do
            [[ -f $name && ${name,,} == *."$extension" ]] && COMPREPLY+=("$name") && break
        done
    done < <(compgen -f -- "$cur")
}

# The word as the shell will read it (quotes and backslashes taken away, nothing expanded)
# in REPLY, to compare with names.
_peltra_dequote() {
    local word=$1 quote="" c i
    REPLY=""
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ -n $quote && $c == "$quote" ]]; then
            quote=""
        elif [[ -z $quote && ($c == "'" || $c == '"') ]]; then
            quote=$c
        elif [[ $c == '\' && $quote != "'" ]]; then
            ((i++))
            REPLY+=${word:i:1}
        else
            REPLY+=$c
        fi
    done
}

# The ports the program found (a line's first field) that begin with the word, but the one
# that carries the kernel's console (its last field says so); other paths as files.
_peltra_ports() {
    local program=$1 cur=$2 line
    compopt -o filenames 2>/dev/null
    COMPREPLY=()
    _peltra_dequote "$cur"
    while IFS= read -r line; do
        [[ ${line##*$'\t'} == "the system console" ]] && continue
        [[ ${line%%$'\t'*} == "$REPLY"* ]] && COMPREPLY+=("${line%%$'\t'*}")
    done < <("$program" list-ports 2>/dev/null)
    [[ ${#COMPREPLY[@]} -gt 0 ]] || mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

_peltra() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local program=${COMP_WORDS[0]} command="" file="" i word
    if [[ $prev == "=" && COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == "=" ]]; then
        cur=""
    fi
    # The command and its FILE among the words before the one completed; an option's value
    # is neither.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --port | --com1 | --com2 | --button) ((i++)); [[ ${COMP_WORDS[i]} == "=" ]] && ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=$word; elif [[ -z $file ]]; then file=$word; fi ;;
        esac
    done
    case $prev in
        --port | --com1 | --com2) _peltra_ports "$program" "$cur"; return ;;
        --button) COMPREPLY=(); return ;;
    esac
    local options
    case $command in
        "") options="--com1 --com2 --help --version" ;;
        download-program | download-eeprom) options="--port --verify --dry-run --strict --only-changed --json" ;;
        upload-buttons) options="--port --button --force --json" ;;
        upload-eeprom) options="--port --force --json" ;;
        list-ports) options="--com1 --com2 --json" ;;
        *) options="" ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "download-program download-eeprom upload-buttons upload-eeprom list-ports" -- "$cur")
    elif [[ -z $file ]]; then
        case $command in
            download-program | upload-buttons) _peltra_files "$cur" cvx ;;
            download-eeprom) _peltra_files "$cur" cve hex ihex ;;
            upload-eeprom) _peltra_files "$cur" cve ;;
            *) COMPREPLY=() ;;
        esac
    else
        COMPREPLY=()
    fi
}
complete -F _peltra peltra
