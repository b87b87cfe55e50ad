#!/usr/bin/env python3
"""Checks that every relative link and picture in the project's Markdown
pages resolves: README.md, CONTRIBUTING.md and docs/*.md.

    doc-links.py ROOT

A link or picture ([text](target), ![alt](target), <img src="target">, or a
reference definition [name]: target) whose target is not a web or mail
address must name a file or folder that exists, relative to the page; a
`#anchor` (alone, or after a Markdown file's name) must be the GitHub-style
slug of a heading in that page. Links inside code (fenced blocks and `code`
spans) are not links. Exits 1 and names every broken link, 2 on a usage
error or when a page is missing.
"""

import os
import re
import sys
import urllib.parse

PAGES = ["README.md", "CONTRIBUTING.md"]

FENCE = re.compile(r"^(```|~~~).*?^\1[^\n]*$", re.M | re.S)
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1", re.S)
INLINE = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^()\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)", re.S)
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$", re.M)
IMG = re.compile(r"<img\b[^>]*\bsrc\s*=\s*[\"']([^\"']+)[\"']", re.I)
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t#]*$", re.M)


def without_code(text):
    """The text with fenced blocks and code spans blanked, line numbers kept."""
    blank = lambda m: re.sub(r"[^\n]", " ", m.group(0))
    return CODE_SPAN.sub(blank, FENCE.sub(blank, text))


def slug(heading):
    """GitHub's anchor for a heading's text."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # links: their text
    text = text.replace("`", "").strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        seen = {}
        found = set()
        for m in HEADING.finditer(FENCE.sub("", text)):
            base = slug(m.group(2))
            n = seen.get(base, 0)
            seen[base] = n + 1
            found.add(base if n == 0 else "%s-%d" % (base, n))
        cache[path] = found
    return cache[path]


def links(text):
    """(line, target) of every link and picture outside code."""
    plain = without_code(text)
    for pattern in (INLINE, REFERENCE, IMG):
        for m in pattern.finditer(plain):
            yield plain.count("\n", 0, m.start(1)) + 1, m.group(1)


def check(root, page):
    """The broken links of one page, as messages."""
    problems = []
    path = os.path.join(root, page)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    count = 0
    for line, target in links(text):
        count += 1
        where = "%s:%d: %s" % (page, line, target)
        if not target:
            problems.append(where + ": empty link")
            continue
        if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("//"):
            continue  # a web or mail address
        name, _, anchor = target.partition("#")
        name = urllib.parse.unquote(name)
        if name.startswith("/"):
            problems.append(where + ": an absolute path; links are relative to the page")
            continue
        resolved = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
        if os.path.relpath(resolved, root).split(os.sep)[0] == "..":
            problems.append(where + ": outside the repository")
            continue
        if not os.path.exists(resolved):
            problems.append(where + ": no such file")
            continue
        if anchor:
            if not resolved.endswith(".md") or os.path.isdir(resolved):
                problems.append(where + ": an anchor in a file that is not a Markdown page")
            elif urllib.parse.unquote(anchor) not in anchors(resolved):
                problems.append(where + ": no heading with this anchor in " + os.path.relpath(resolved, root))
    return count, problems


def main(argv):
    if len(argv) != 2:
        print("usage: doc-links.py ROOT", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    docs = os.path.join(root, "docs")
    pages = PAGES + sorted("docs/" + f for f in os.listdir(docs) if f.endswith(".md"))
    missing = [p for p in pages if not os.path.isfile(os.path.join(root, p))]
    if missing:
        print("doc-links.py: missing: " + ", ".join(missing), file=sys.stderr)
        return 2
    total = 0
    problems = []
    for page in pages:
        count, found = check(root, page)
        total += count
        problems += found
    for problem in problems:
        print(problem)
    print("%d links and pictures in %d pages; %d broken." % (total, len(pages), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
