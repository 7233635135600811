# bash completion for ravuzer: the commands, their options, tag files (*.TAG) and directories.
# Installed where bash-completion looks for it (share/bash-completion/completions/ravuzer); to
# try it by hand: source data/completion/ravuzer.bash

# The words a command takes, after its options: tag files and directories, or any file.
_ravuzer_tag_paths() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -d -- "$1") $(compgen -f -X '!*.[Tt][Aa][Gg]' -- "$1"))
}

_ravuzer_any_file() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -f -- "$1"))
}

_ravuzer() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="pick add dups stats import export find take"
  COMPREPLY=()
  # The command is the first word that is no option of the program's own.
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -* | /43 | /50 | =) ;;
      *)
        # "--encoding=E" may come split at its "=" (COMP_WORDBREAKS).
        [[ ${COMP_WORDS[i - 1]} == "=" ]] && continue
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $cur == --encoding=* || ($prev == "=" && ${COMP_WORDS[COMP_CWORD - 2]} == --encoding) ]]; then
      local sets="cp437 utf-8 latin1 iso-8859-15 cp1252 koi8-r"
      if [[ $cur == --encoding=* ]]; then
        COMPREPLY=($(compgen -P --encoding= -W "$sets" -- "${cur#--encoding=}"))
      else
        COMPREPLY=($(compgen -W "$sets" -- "$cur"))
      fi
      return
    fi
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--encoding= --help --version -h -V" -- "$cur"))
      [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
      return
    fi
    COMPREPLY=($(compgen -W "$commands /43 /50" -- "$cur"))
    _ravuzer_tag_paths "$cur"
    return
  fi

  local options=""
  case $command in
    pick) options="-c -e -f -l -m -n -o --copy" ;;
    dups) options="--delete" ;;
    import) options="-o" ;;
    export) options="--fortune" ;;
    take) options="--first" ;;
  esac
  case $prev in
    -o)
      [[ $command == pick || $command == import ]] && { _ravuzer_any_file "$cur"; return; }
      ;;
    -m | -n | -l)
      [[ $command == pick ]] && return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options -h --help" -- "$cur"))
    return
  fi
  case $command in
    import) _ravuzer_any_file "$cur" ;;
    find)
      # The first word after find is the text to look for.
      local words=0
      for ((i = i + 1; i < COMP_CWORD; i++)); do [[ ${COMP_WORDS[i]} != -* ]] && ((words++)); done
      ((words > 0)) && _ravuzer_tag_paths "$cur"
      ;;
    *) _ravuzer_tag_paths "$cur" ;;
  esac
}

complete -F _ravuzer ravuzer
