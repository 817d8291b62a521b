# bash completion for nutrdb: subcommands, their options and the store's
# profile names.
_nutrdb()
{
    local cur prev cmd
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    cmd=${COMP_WORDS[1]}
    local commands="init use where run find rank show log food recipe portion plan report export restore me gaps profiles import"
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands help --help --version" -- "$cur"))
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
    use) COMPREPLY=($(compgen -d -- "$cur")) ;;
    where) COMPREPLY=($(compgen -W "--format --help" -- "$cur")) ;;
    run) [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "nutrscan tabulix nutrimport" -- "$cur")) ;;
    find) COMPREPLY=($(compgen -W "--limit --format --help" -- "$cur")) ;;
    rank)
        case $prev in
        --per) COMPREPLY=($(compgen -W "100g 100kcal portion" -- "$cur")) ;;
        --source) COMPREPLY=($(compgen -W "usda ifct own" -- "$cur")) ;;
        --group | --limit) ;;
        *) COMPREPLY=($(compgen -W "--per --lowest --group --source --limit --format --help" -- "$cur")) ;;
        esac ;;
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
    me)
        case $prev in
        --sex) COMPREPLY=($(compgen -W "female male" -- "$cur")) ;;
        --activity) COMPREPLY=($(compgen -W "sedentary low active very" -- "$cur")) ;;
        *) COMPREPLY=($(compgen -W "--sex --age --born --weight --height --activity --pregnant --lactating --format --help" -- "$cur")) ;;
        esac ;;
    plan)
        case $prev in
        --foods) COMPREPLY=($(compgen -f -- "$cur")) ;;
        --keep) COMPREPLY=($(compgen -W "today yesterday" -- "$cur")) ;;
        *) COMPREPLY=($(compgen -W "--foods --keep --energy --nutrients --profile --format --help" -- "$cur")) ;;
        esac ;;
    profiles) COMPREPLY=($(compgen -W "--format" -- "$cur")) ;;
    import) COMPREPLY=($(compgen -d -- "$cur")) ;;
    report)
        if [ "$prev" = -o ]; then
            COMPREPLY=($(compgen -f -- "$cur"))
        else
            COMPREPLY=($(compgen -W "--week --month --from --to --date --profile -o --help" -- "$cur"))
        fi ;;
    export) COMPREPLY=($(compgen -f -- "$cur")) ;;
    restore) COMPREPLY=($(compgen -W "--format" -- "$cur") $(compgen -f -- "$cur")) ;;
    help) COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
    esac
}
complete -F _nutrdb nutrdb
