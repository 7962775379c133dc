#!/usr/bin/env python3
"""Checks every include of the tree against the map, docs/architecture.md.

The map's table names each folder (first column) and what it may include
(last column). A "May include" cell is a list of folders in backticks
(`support/rtl/`, `support/*.h` for the support library's front doors,
`tools/<command>/` for one tool's own folder), "—" for nothing of this
project, and, where system headers are ruled too, "the standard library"
with the other system headers named in backticks (`<arpa/inet.h>`). A cell
of other words ("what it tests") is not checked.

For every .h and .cpp file under a checked folder (the most specific row
whose folder holds it), each quoted include is found in the tree as the
compiler finds it (beside the file, then in the include folders) and must
lie in the file's own folder or in one it may include; a *_p.h only in its
own folder. A quoted include found nowhere must be one of the headers the
build generates. Prints each breach with its file and line; exit status 1
when there is one.

    include_rules.py SOURCE_DIR
    include_rules.py --self-test    the checker against small trees with known breaches
"""
import os
import re
import sys
import tempfile

MAP = "docs/architecture.md"
# The folders the compiler searches for quoted includes, after the includer's own.
INCLUDE_FOLDERS = ["support", "maclib/core", "maclib/qt", "maclib", "app"]
# Headers that only the build makes: the export header of the support
# library, the window's forms, the version resource data.
GENERATED = re.compile(r"^(SupportExport\.h|ui_\w+\.h|\w+VersionResource\w*\.h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
STANDARD = re.compile(r"^[a-z_0-9]+$")  # <vector>, <cstdint>: no dot, no folder, no capital


def read_rules(root):
    """Rows of the map's table: (folder pattern, allowed folders or None, allowed system headers or None)."""
    rows = []
    with open(os.path.join(root, MAP), encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 3 or not line.startswith("|"):
                continue
            folder = re.fullmatch(r"`([^`]+)`", cells[0])
            if not folder:
                continue
            rule = cells[-1]
            tokens = re.findall(r"`([^`]+)`", rule)
            folders = [t for t in tokens if t.endswith("/") or t.endswith("*.h")]
            headers = [t[1:-1] for t in tokens if t.startswith("<") and t.endswith(">")]
            words = re.sub(r"`[^`]+`|\([^)]*\)|[,;:.]|\band\b|\bonly\b", " ", rule).split()
            if rule == "—":
                rows.append((folder.group(1), [], None))
            elif folders or headers or "standard library" in rule:
                system = headers if "standard library" in rule else None
                leftover = [w for w in words if w not in ("the", "standard", "library", "—")]
                if leftover:
                    raise SystemExit(f"{MAP}: row {folder.group(1)}: words the checker cannot read: {leftover}")
                rows.append((folder.group(1), folders, system))
    return rows


def matches(pattern, path):
    """The instance of pattern that holds path ("tools/macfmt/" for tools/<command>/), or None."""
    if pattern.endswith("*.h"):
        base = pattern[: -len("*.h")]
        return base if os.path.dirname(path) + "/" == base and path.endswith(".h") else None
    regex = "^" + re.sub(r"<[^>]+>", "[^/]+", re.escape(pattern).replace(r"\<", "<").replace(r"\>", ">"))
    m = re.match(regex, path)
    return m.group(0) if m else None


def row_of(rows, path):
    best = None
    for pattern, folders, system in rows:
        instance = matches(pattern, path)
        if instance is not None and (best is None or len(instance) > len(best[0])):
            best = (instance, pattern, folders, system)
    return best


def check(root, include_folders=INCLUDE_FOLDERS):
    rows = read_rules(root)
    files = set()
    for pattern, _, _ in rows:
        top = pattern.split("/")[0]
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    files.add(os.path.relpath(os.path.join(folder, name), root))
    breaches = []
    for path in sorted(files):
        row = row_of(rows, path)
        if row is None:
            continue
        own, pattern, folders, system = row
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                where = f"{path}:{number}: {kind}{name}{'>' if kind == '<' else kind}"
                if kind == "<":
                    if system is not None and not STANDARD.match(name) and name not in system:
                        breaches.append(f"{where}: not a system header the map allows {own}")
                    continue
                candidates = [os.path.normpath(os.path.join(os.path.dirname(path), name))]
                candidates += [os.path.join(folder, name) for folder in include_folders]
                target = next((c for c in candidates if c in files), None)
                if target is None:
                    if not GENERATED.match(os.path.basename(name)):
                        breaches.append(f"{where}: found nowhere in the tree")
                    continue
                target_row = row_of(rows, target)
                target_own = target_row[0] if target_row else os.path.dirname(target) + "/"
                if target_own == own:
                    continue
                if target.endswith("_p.h"):
                    breaches.append(f"{where}: a private header of {target_own}")
                elif not any(matches(allowed, target) is not None for allowed in folders):
                    breaches.append(f"{where}: {own} may not include {target_own} ({pattern} may include: "
                                    f"{', '.join(folders) or 'nothing of this project'})")
    return breaches


def self_test():
    """The checker finds each kind of breach in a small tree, and none in a sound one."""
    table = """| Folder | Owns | May include |
|---|---|---|
| `app/` | the program | `lib/`, `support/*.h` |
| `lib/` | a library | the standard library and `<arpa/inet.h>` (IPv6 text) |
| `support/*.h` | front doors | `support/rtl/` |
| `support/rtl/` | basics | — |
| `tools/<command>/` | one tool each | `lib/` |
| `tests/` | tests | what it tests |
"""
    sound = {
        "app/Main.cpp": '#include "Window.h"\n#include "Address.h"\n#include "Front.h"\n#include "ui_Main.h"\n#include <QString>\n',
        "app/Window.h": "",
        "lib/Address.h": '#include "Chars_p.h"\n#include <vector>\n#include <arpa/inet.h>\n',
        "lib/Chars_p.h": "",
        "support/Front.h": '#include "rtl/Base.h"\n#include "SupportExport.h"\n',
        "support/rtl/Base.h": "#include <unistd.h>\n",
        "tools/one/One.cpp": '#include "Address.h"\n#include "One.h"\n',
        "tools/one/One.h": "",
        "tests/AnyTest.cpp": '#include "rtl/Base.h"\n#include "Chars_p.h"\n',
    }
    breaking = {
        "support/rtl/Base.h": ('#include "Front.h"\n', "may not include support/"),
        "app/Main.cpp": ('#include "Chars_p.h"\n', "a private header of lib/"),
        "lib/Address.h": ("#include <QString>\n", "not a system header"),
        "tools/one/One.cpp": ('#include "../two/Two.h"\n', "may not include tools/two/"),
        "tools/one/One.h": ('#include "Missing.h"\n', "found nowhere"),
    }

    def run(tree):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            with open(os.path.join(root, MAP), "w", encoding="utf-8") as f:
                f.write(table)
            for path, text in tree.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return check(root, ["support", "lib"])

    failures = []
    found = run(sound)
    if found:
        failures.append(f"the sound tree has breaches: {found}")
    for path, (text, expected) in breaking.items():
        tree = dict(sound, **{"tools/two/Two.h": ""})
        tree[path] = tree[path] + text
        found = run(tree)
        if len(found) != 1 or expected not in found[0]:
            failures.append(f"{path} + {text.strip()}: expected one breach with '{expected}', got {found}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-2].strip(), file=sys.stderr)
        return 2
    breaches = check(sys.argv[1])
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"{len(breaches)} includes against {MAP}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
