# bash completion for peltra: its commands and options, each command's FILE by kind (a
# button program .CVX or an EEPROM image .CVE, in any case, and folders), and for --port,
# --com1 and --com2 the ports `peltra list-ports` finds (it opens no port, so completing
# never touches a device).

# Folders, and the files whose extension is $2 in any case.
_peltra_files() {
    local cur=$1 extension=${2,,} name
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
    for name in $(compgen -f -- "$cur"); do
        [[ -f $name && ${name,,} == *."$extension" ]] && COMPREPLY+=("$name")
    done
}

# The ports the program found, its first field; other paths as files.
_peltra_ports() {
    local program=$1 cur=$2
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$("$program" list-ports 2>/dev/null | cut -f1)" -- "$cur"))
    [[ ${#COMPREPLY[@]} -gt 0 ]] || { compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")); }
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
        download-program | download-eeprom) options="--port --verify --dry-run --json" ;;
        upload-buttons) options="--port --button --force --json" ;;
        upload-eeprom) options="--port --force --json" ;;
        list-ports) options="--com1 --com2 --json" ;;
        *) options="" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "download-program download-eeprom upload-buttons upload-eeprom list-ports" -- "$cur"))
    elif [[ -z $file ]]; then
        case $command in
            download-program | upload-buttons) _peltra_files "$cur" cvx ;;
            download-eeprom | upload-eeprom) _peltra_files "$cur" cve ;;
            *) COMPREPLY=() ;;
        esac
    else
        COMPREPLY=()
    fi
}
complete -F _peltra peltra
