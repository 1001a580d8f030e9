# Writes archiver.1.gz from the tool's own help: help2man turns `archiver --help` and
# `--version` into the page, and each command's --help becomes a subsection of
# COMMANDS, so the page never says other than the program.
#   cmake -DTOOL=path/to/archiver -DOUTPUT=archiver.1.gz -P man_page.cmake
cmake_minimum_required(VERSION 3.25)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
get_filename_component(work ${OUTPUT} DIRECTORY)
set(include_file ${work}/archiver.h2m)

set(text "[COMMANDS]\n")
foreach(command pack list test extract release)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${TOOL} ${command} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${command} --help failed: ${status}")
  endif()
  # Shown verbatim: roff's escape character and control lines made plain text.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
# The sections no --help holds: what a session looks like, and the exit codes every
# command shares.
string(APPEND text [=[
[EXAMPLES]
Pack a product folder for a Czech release, list what was packed and check it:
.PP
.nf
archiver pack product.arc payload/ \-\-code\-page 1250
archiver list product.arc \-\-code\-page 1250
archiver test product.arc
.fi
.PP
Split for 1.44 MB disks, enciphered with the key on the first line of a file:
.PP
.nf
archiver pack product.arc payload/ \-\-segment\-size 1440K \-\-key\-file key.txt
.fi
.PP
Extract into a folder, replacing files that exist and asking nothing:
.PP
.nf
archiver extract product.arc \-o out/ \-\-overwrite \-\-no\-prompt
.fi
[EXIT STATUS]
.TP
.B 0
the command did what it was asked: packed, listed, every file sound, extracted.
.TP
.B 1
it failed: the archive cannot be read or written, a block is damaged, a key is
wrong or missing, a file cannot be written (for extract with
\-\-continue\-on\-error: any file failed). A failed pack leaves nothing behind.
.TP
.B 2
bad usage: an unknown command or option, a missing or malformed argument.
]=])
file(WRITE ${include_file} "${text}")

set(page ${work}/archiver.1)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${HELP2MAN} --no-info --no-discard-stderr --section=1
          --name=pack,\ list,\ test\ and\ extract\ archives\ of\ the\ Varnel\ installer
          --include=${include_file} --output=${page} ${TOOL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed: ${status}")
endif()
execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${status}")
endif()
file(RENAME ${page}.gz ${OUTPUT})
