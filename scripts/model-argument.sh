# Sourced by the scripts that run a program in the build directory. A model
# file is named relative to where the user ran the command:
#   absolute_model_argument ARGS...
# sets the array `arguments` to ARGS with the file after --model made absolute.
absolute_model_argument() {
  arguments=()
  local previous="" argument
  for argument in "$@"; do
    if [ "$previous" = --model ] && [ -n "$argument" ] && [ "${argument:0:1}" != / ]; then
      argument=$PWD/$argument
    fi
    arguments+=("$argument")
    previous=$argument
  done
}
