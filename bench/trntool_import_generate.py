#!/usr/bin/env python3
"""Writes a generated PO file for the trntool import benchmark to standard output.

  trntool_import_generate.py COUNT LANG [ROUND]

COUNT messages of a made-up program's catalogue, one per ident, with the ident
as context and as msgid (the file has no source language) and a translation
into LANG as msgstr. Most idents are dotted ASCII names; one in fifty holds
letters beyond ASCII, which the catalogue orders by collation only. Some
translations hold line breaks, some messages translator comments. ROUND
(default 0) changes every translation, as a later round of translation would;
the idents stay. The messages come in a shuffled order, as no tool sorts a
file by the catalogue's collation.
"""
import random
import sys

FORMS = ["Main", "Options", "About", "Export", "Import", "Vendor", "Search", "Report", "Printer", "Network"]
KINDS = ["Button", "Label", "Edit", "Check", "Menu", "Hint", "Column", "Tab"]
PROPS = ["Caption", "Hint", "Text", "Title"]
WIDE = ["Größe", "Übersicht", "Café", "Niño", "Ærø", "Łódź", "Ça", "Straße", "Öl", "Émile"]
WORDS = ["Adresse", "Schreibweise", "Hersteller", "Netz", "Datei", "öffnen", "schließen", "Übernehmen",
         "Größe", "Einstellungen", "Zeile", "Spalte", "Bericht", "Drucker", "Suche", "wählen"]


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    count = int(sys.argv[1])
    lang = sys.argv[2].lower()
    round_ = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    idents = []
    for i in range(count):
        form = FORMS[i % len(FORMS)]
        kind = KINDS[(i // 10) % len(KINDS)]
        prop = PROPS[(i // 80) % len(PROPS)]
        if i % 50 == 7:
            idents.append(f"{WIDE[(i // 50) % len(WIDE)]}.{kind}{i}.{prop}")
        else:
            idents.append(f"Form{form}.{kind}{i}.{prop}")
    random.Random(count).shuffle(idents)
    rng = random.Random(1000 + round_)
    out = sys.stdout
    out.write('msgid ""\nmsgstr ""\n"Project-Id-Version: bench\\n"\n"Language: %s\\n"\n'
              '"MIME-Version: 1.0\\n"\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
              '"Content-Transfer-Encoding: 8bit\\n"\n' % lang)
    for n, ident in enumerate(idents):
        words = [WORDS[rng.randrange(len(WORDS))] for _ in range(2 + rng.randrange(5))]
        if round_:
            words.append(str(round_))
        text = " ".join(words)
        if n % 40 == 3:
            text = text.replace(" ", "\n", 1)
        out.write("\n")
        if n % 20 == 5:
            out.write(f"# checked by the {words[0]} team\n")
        out.write(f"msgctxt {quoted(ident)}\nmsgid {quoted(ident)}\nmsgstr {quoted(text)}\n")


if __name__ == "__main__":
    main()
