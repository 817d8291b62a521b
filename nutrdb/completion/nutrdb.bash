# bash completion for nutrdb: subcommands, their options and the store's
# profile names.
_nutrdb()
{
    local cur prev cmd
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    cmd=${COMP_WORDS[1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "init run find show log food recipe portion export restore profiles import help --help --version" -- "$cur"))
        return
    fi
    case $prev in
    --format) COMPREPLY=($(compgen -W "table csv json" -- "$cur")); return ;;
    --from)
        if [ "$cmd" = init ]; then COMPREPLY=($(compgen -W "usda ifct" -- "$cur")); fi
        return ;;
    --profile)
        local names
        names=$(nutrdb profiles --format csv 2>/dev/null | tail -n +2 | cut -d, -f1)
        COMPREPLY=($(compgen -W "$names" -- "$cur"))
        return ;;
    esac
    case $cmd in
    init) COMPREPLY=($(compgen -W "--from" -- "$cur") $(compgen -d -- "$cur")) ;;
    run) [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "nutrscan tabulix nutrimport" -- "$cur")) ;;
    find) COMPREPLY=($(compgen -W "--limit --format --help" -- "$cur")) ;;
    show) COMPREPLY=($(compgen -W "--all --profile --format --help" -- "$cur")) ;;
    log)
        if [ "$COMP_CWORD" -eq 2 ]; then
            COMPREPLY=($(compgen -W "add list edit copy remove find --date --week --from --to --profile --format" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "--date --week --from --to --meal --profile --format --limit --nutrients" -- "$cur"))
        fi ;;
    food)
        if [ "$COMP_CWORD" -eq 2 ]; then
            COMPREPLY=($(compgen -W "add list edit remove --format" -- "$cur"))
        elif [ "$prev" = "--from" ]; then
            COMPREPLY=($(compgen -f -- "$cur"))
        else
            COMPREPLY=($(compgen -W "--from --name --per --portion --format" -- "$cur"))
        fi ;;
    recipe)
        if [ "$COMP_CWORD" -eq 2 ]; then
            COMPREPLY=($(compgen -W "add list show edit remove --format" -- "$cur"))
        elif [ "$prev" = "--from" ]; then
            COMPREPLY=($(compgen -f -- "$cur"))
        else
            COMPREPLY=($(compgen -W "--from --format" -- "$cur"))
        fi ;;
    portion) [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "add" -- "$cur")) ;;
    profiles) COMPREPLY=($(compgen -W "--format" -- "$cur")) ;;
    import) COMPREPLY=($(compgen -d -- "$cur")) ;;
    export) COMPREPLY=($(compgen -f -- "$cur")) ;;
    restore) COMPREPLY=($(compgen -W "--format" -- "$cur") $(compgen -f -- "$cur")) ;;
    help) COMPREPLY=($(compgen -W "init run find show log food recipe portion export restore profiles import" -- "$cur")) ;;
    esac
}
complete -F _nutrdb nutrdb
