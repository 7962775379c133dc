# Makes the installed help page from the README: its opening (up to the
# screenshots) and its section "The window in detail", turned into HTML by
# cmark-gfm (tables on) and wrapped in a page of its own.
#   cmake -DREADME=... -DCMARK=... -DOUTPUT=... -P HelpPage.cmake
file(READ "${README}" readme)

string(FIND "${readme}" "\n![" opening_end)
string(FIND "${readme}" "\n## The window in detail\n" section_start)
if(opening_end LESS 0 OR section_start LESS 0)
  message(FATAL_ERROR "${README}: the opening or the section \"The window in detail\" is missing")
endif()
string(SUBSTRING "${readme}" 0 ${opening_end} opening)
math(EXPR section_start "${section_start} + 1")
string(SUBSTRING "${readme}" ${section_start} -1 section)
# The section ends where the next one of its level begins.
string(FIND "${section}" "\n## " section_end)
if(section_end GREATER 0)
  string(SUBSTRING "${section}" 0 ${section_end} section)
endif()

get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
file(WRITE "${OUTPUT}.md" "${opening}\n\n${section}\n")
execute_process(COMMAND "${CMARK}" --extension table "${OUTPUT}.md"
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
file(REMOVE "${OUTPUT}.md")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CMARK} failed (${status})")
endif()

file(WRITE "${OUTPUT}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>MAC Formatter: help</title>
<style>
body { font-family: sans-serif; max-width: 48em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }
table { border-collapse: collapse; }
th, td { border: 1px solid #aaa; padding: 0.2em 0.6em; text-align: left; }
code { background: #eee; padding: 0 0.2em; }
</style>
</head>
<body>
${body}</body>
</html>
")
