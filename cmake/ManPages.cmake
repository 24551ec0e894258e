# Writes a manual page, compressed as Debian installs them (cmake -P):
#   -DCLI=<pelmora-cli> -DOUT=<dir>/pelmora-cli.1.gz -DVERSION=<v> -DDATE=<yyyy-mm-dd>
#       pelmora-cli(1), made from the tool's own --help so that it always tells what the tool does
#   -DSOURCE=<pelmora.1.in> -DOUT=<dir>/pelmora.1.gz -DVERSION=<v> -DDATE=<yyyy-mm-dd>
#       a page written by hand, with its release filled in
cmake_minimum_required(VERSION 3.25)

get_filename_component(page "${OUT}" NAME_WLE)  # pelmora-cli.1
set(text "${OUT}.tmp/${page}")

# Text for roff: backslashes, hyphens and a dot or quote at the start of a line are escaped.
function(roff_escape in out)
  string(REPLACE "\\" "\\e" s "${in}")
  string(REPLACE "-" "\\-" s "${s}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" s "${s}")
  set(${out} "${s}" PARENT_SCOPE)
endfunction()

if(CLI)
  execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} --help failed (${rc})")
  endif()
  string(CONCAT roff ".TH PELMORA\\-CLI 1 \"${DATE}\" \"Pelmora ${VERSION}\" \"User Commands\"\n"
           ".SH NAME\npelmora\\-cli \\- Pelmora's import, statistics, simulation and exact frontier from the command line\n"
           ".SH SYNOPSIS\n.B pelmora\\-cli\n.I COMMAND\n.RI [ ARGUMENTS ]\n"
           ".SH DESCRIPTION\n"
           "pelmora\\-cli reads the same workbooks and text tables as the Pelmora application\n"
           "(.xlsx, .xlsm, .xls, .ods, .csv, .txt) through the same import, and works on the same core\n"
           "and chart code.\n"
           "Its results are JSON documents on standard output; messages go to standard error.\n"
           ".SH COMMANDS\n")
  # One entry per command: its usage line (indented two blanks), then its description
  # (indented six), as --help prints them.
  string(REPLACE ";" "<semicolon>" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")
  set(in_commands FALSE)
  foreach(line IN LISTS lines)
    string(REPLACE "<semicolon>" ";" line "${line}")
    if(line MATCHES "^Commands:")
      set(in_commands TRUE)
    elseif(in_commands AND line MATCHES "^      +(.*)$")
      roff_escape("${CMAKE_MATCH_1}" escaped)
      string(APPEND roff "${escaped}\n")
    elseif(in_commands AND line MATCHES "^  ([^ ].*)$")
      roff_escape("${CMAKE_MATCH_1}" escaped)
      string(APPEND roff ".TP\n\\fB${escaped}\\fR\n")
    endif()
  endforeach()
  if(NOT in_commands)
    message(FATAL_ERROR "${CLI} --help lists no commands")
  endif()
  string(APPEND roff ".SH EXIT STATUS\n0 on success, 1 for a wrong command line, 2 when the command fails\n"
                     "(a file that cannot be read, a refused import, an error of the computation).\n"
                     ".SH SEE ALSO\n.BR pelmora (1)\n")
  file(WRITE "${text}" "${roff}")
else()
  set(PROJECT_VERSION "${VERSION}")
  set(PELMORA_RELEASE_DATE "${DATE}")
  configure_file("${SOURCE}" "${text}" @ONLY)
endif()

# Compressed without a time stamp, so that the same page gives the same file.
file(ARCHIVE_CREATE OUTPUT "${OUT}" PATHS "${text}" FORMAT raw COMPRESSION GZip MTIME 0)
file(REMOVE_RECURSE "${OUT}.tmp")
