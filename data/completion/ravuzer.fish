# fish completion for ravuzer: the commands, their options, tag files (*.TAG) and directories.
# Installed where fish looks for it (share/fish/vendor_completions.d/ravuzer.fish).

set -l ravuzer_commands pick add dups stats import export find take

# Tag files and directories under what is typed so far.
function __ravuzer_tag_paths
    set -l token (commandline -ct)
    for path in $token*
        if test -d $path
            echo $path/
        else if string match -qi -- '*.tag' $path
            echo $path
        end
    end
end

complete -c ravuzer -f
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -s h -l help -d 'Show the help and exit'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -s V -l version -d 'Show the version and exit'
complete -c ravuzer -l encoding -x -a 'cp437 utf-8 latin1 iso-8859-15 cp1252 koi8-r' -d 'Read tag files in this character set'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a '/43 /50' -d 'Rows of the tall screen'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a pick -d 'Print a saying chosen at random'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a add -d 'Add sayings to a tag file'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a dups -d 'Show or remove sayings that stand twice'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a stats -d 'Count the sayings of tag files'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a import -d 'Read fortune files and lists as sayings'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a export -d 'Print the sayings, or a fortune file'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a find -d 'Show where a text stands'
complete -c ravuzer -n "not __fish_seen_subcommand_from $ravuzer_commands" -a take -d 'Keep a saying from a mail message'
complete -c ravuzer -a '(__ravuzer_tag_paths)'

complete -c ravuzer -n "__fish_seen_subcommand_from $ravuzer_commands" -s h -l help -d 'Show the help of the command'
complete -c ravuzer -n '__fish_seen_subcommand_from pick' -s c -d "Name the saying's file on standard error"
complete -c ravuzer -n '__fish_seen_subcommand_from pick' -s e -d 'Every file as likely as any other'
complete -c ravuzer -n '__fish_seen_subcommand_from pick' -s f -d 'List the files with their chances'
complete -c ravuzer -n '__fish_seen_subcommand_from pick' -s m -x -d 'Only sayings holding the text'
complete -c ravuzer -n '__fish_seen_subcommand_from pick' -s l -x -d 'Only sayings at least N columns wide'
complete -c ravuzer -n '__fish_seen_subcommand_from pick' -s n -x -d 'Only sayings at most N columns wide'
complete -c ravuzer -n '__fish_seen_subcommand_from pick' -s o -r -F -d 'Write the saying to the file'
complete -c ravuzer -n '__fish_seen_subcommand_from pick' -l copy -d 'Copy the saying to the clipboard too'
complete -c ravuzer -n '__fish_seen_subcommand_from dups' -l delete -d 'Keep the first place of each'
complete -c ravuzer -n '__fish_seen_subcommand_from import' -s o -r -d 'Add the sayings to this tag file'
complete -c ravuzer -n '__fish_seen_subcommand_from import' -F
complete -c ravuzer -n '__fish_seen_subcommand_from export' -l fortune -d 'Write a fortune file'
complete -c ravuzer -n '__fish_seen_subcommand_from take' -l first -d 'Take the first saying without asking'
