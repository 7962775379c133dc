# Makes the gettext template of the support library's messages: every message
# ident in the given sources (a class name, a dot, an operation, a hyphen, a
# reason word and its arguments, as in "TTranslationFile.SetIdent-
# NoDuplicatesAllowed-%s(Ident)"), one message each, with the ident as
# msgctxt and as msgid, as trntool exports a catalogue without a source
# language; sorted, without a creation date, so a build makes the same file.
#   cmake -DOUTPUT=... -DVERSION=... -DSOURCES="a.cpp;b.h" -P MessagesTemplate.cmake
set(idents)
foreach(source IN LISTS SOURCES)
  file(READ "${source}" text)
  string(REGEX MATCHALL "\"T[A-Za-z]+\\.[A-Za-z]+-[A-Za-z]+(-%s\\([A-Za-z]+\\))*\"" found "${text}")
  list(APPEND idents ${found})
endforeach()
list(REMOVE_DUPLICATES idents)
list(SORT idents)
if(NOT idents)
  message(FATAL_ERROR "no message idents found")
endif()

set(pot "# Messages of MAC Formatter's support library, by ident.
# Start a translation with msginit, then make a catalogue of it with
#   trntool import macformatter.trn LL.po --lang LL --add
msgid \"\"
msgstr \"\"
\"Project-Id-Version: macformatter ${VERSION}\\n\"
\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"
\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"
\"Language-Team: LANGUAGE <LL@li.org>\\n\"
\"Language: \\n\"
\"MIME-Version: 1.0\\n\"
\"Content-Type: text/plain; charset=UTF-8\\n\"
\"Content-Transfer-Encoding: 8bit\\n\"
")
foreach(ident IN LISTS idents)
  string(APPEND pot "\nmsgctxt ${ident}\nmsgid ${ident}\nmsgstr \"\"\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${pot}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
