"""The header, libhelpc(3) and docs/library.md agree: every function the
header declares is exported (the pinned list), named and given with the
same prototype in the manual page's synopsis, and in the outcome table of
docs/library.md; every code and structure of the header is in both.

    api_agrees.py HEADER MANPAGE DOC SYMBOLS
"""
import re
import sys

header, manpage, doc, symbols = (open(p, encoding="utf-8").read() for p in sys.argv[1:5])
problems = []


def words(text):
    return " ".join(text.split())


declared = {name: (words(ret), [words(p) for p in params.split(",")])
            for ret, name, params in re.findall(r"HELPC_API\s+([^;(]*?)\b(helpc_\w+)\(([^)]*)\);", header, re.S)}
if sorted(declared) != sorted(symbols.split()):
    problems.append("the header declares %s, the pinned list is %s" % (sorted(declared), sorted(symbols.split())))

names = set(re.findall(r"^\.Nm (helpc_\w+)", manpage, re.M))
synopsis = {}
for ret, name, params in re.findall(r"^\.Ft (.*)\n\.Fn (helpc_\w+) ?(.*)$", manpage, re.M):
    synopsis[name] = (words(ret), re.findall(r'"([^"]*)"', params) or [params.strip()])
table = re.search(r"\| Call \| Outcomes \| The caller \|\n(.*?)\n\n", doc, re.S)
documented = set(re.findall(r"\b(helpc_\w+)\(", table.group(1))) if table else set()
if not table:
    problems.append("docs/library.md has no outcome table")
for name, (ret, params) in declared.items():
    if name not in names:
        problems.append("libhelpc(3) does not name %s" % name)
    if synopsis.get(name) != (ret, params):
        problems.append("libhelpc(3) gives %s as %r, the header as %r" % (name, synopsis.get(name), (ret, params)))
    if name not in documented:
        problems.append("the outcome table of docs/library.md lacks %s" % name)
for macro in re.findall(r"#define (HELPC_(?:E_\w+|OK|MORE|CONTENTS|FORWARD|BACKWARD|VERSION\w*))\b", header):
    for where, text in (("libhelpc(3)", manpage), ("docs/library.md", doc)):
        if macro not in text and macro not in ("HELPC_VERSION_MAJOR", "HELPC_VERSION_MINOR", "HELPC_VERSION_PATCH"):
            problems.append("%s does not name %s" % (where, macro))
for struct in re.findall(r"typedef struct (helpc_\w+) \{", header):
    for where, text in (("libhelpc(3)", manpage), ("docs/library.md", doc)):
        if struct not in text:
            problems.append("%s does not name the structure %s" % (where, struct))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
