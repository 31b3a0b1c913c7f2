#!/usr/bin/env python3
"""Makes the program's help pages from the guides in docs/.

Each guide (docs/NAME.md) becomes NAME.html, with its links between guides
kept and its pictures copied; index.html lists them. Every line of
topics.txt gives a topic of the program its own page (TOPIC.html): a
keyword the window asks for ("faq") or a dialog's help context
("context-562") leads to the guide, or to a heading of it, that says what
the window or dialog does. A topic is a page of its own, not an anchor of
one page, because the desktop's opener drops an address's anchor.

Usage: make-help.py DOCS_FOLDER OUTPUT_FOLDER
"""

import html
import os
import re
import shutil
import sys

import markdown

# The order of the contents; guides not named here follow by name.
FIRST = ["quickstart", "faq", "whatsnew", "window", "exports-and-reports", "scan-service", "console",
         "database", "automation", "security", "limitations", "platform", "benchmarks", "development"]

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title} - Harrowmere Help</title>
{head}<style>
body {{ font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }}
nav {{ border-bottom: 1px solid #ccc; padding-bottom: 0.5em; margin-bottom: 1em; }}
code, pre {{ background: #f4f4f4; }}
pre {{ padding: 0.5em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
td, th {{ border: 1px solid #ccc; padding: 0.2em 0.5em; vertical-align: top; }}
img {{ max-width: 100%; }}
</style>
</head>
<body>
<nav><a href="index.html">Contents</a> | <a href="quickstart.html">Quickstart</a> |
<a href="faq.html">F.A.Q.</a> | <a href="whatsnew.html">What's New?</a></nav>
{body}
</body>
</html>
"""

LINK = re.compile(r'href="([^"#]*?)\.md(#[^"]*)?"')
OUTSIDE = re.compile(r'<a href="\.\./[^"]*">(.*?)</a>')


def convert(text):
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc", "sane_lists"])
    # Links between guides point at their pages; links out of docs/ (the
    # README of the source tree) have no page here and stay plain text.
    body = LINK.sub(lambda m: 'href="%s.html%s"' % (m.group(1), m.group(2) or ""), body)
    return OUTSIDE.sub(r"\1", body)


def title_of(text, name):
    for line in text.splitlines():
        if line.startswith("# "):
            return re.sub(r"[`*]", "", line[2:]).strip()
    return name


def write(path, title, body, head=""):
    with open(path, "w", encoding="utf-8") as out:
        out.write(PAGE.format(title=html.escape(title), body=body, head=head))


def main(docs, output):
    os.makedirs(output, exist_ok=True)
    guides = {}
    for entry in sorted(os.listdir(docs)):
        if entry.endswith(".md"):
            name = entry[:-3]
            with open(os.path.join(docs, entry), encoding="utf-8") as source:
                text = source.read()
            guides[name] = title_of(text, name)
            write(os.path.join(output, name + ".html"), guides[name], convert(text))
    pictures = os.path.join(docs, "images")
    if os.path.isdir(pictures):
        shutil.copytree(pictures, os.path.join(output, "images"), dirs_exist_ok=True)

    order = [n for n in FIRST if n in guides] + sorted(n for n in guides if n not in FIRST)
    items = "\n".join('<li><a href="%s.html">%s</a></li>' % (n, html.escape(guides[n])) for n in order)
    write(os.path.join(output, "index.html"), "Contents",
          "<h1>Harrowmere Help</h1>\n<p>Harrowmere records what occupies disk space, keeps that record "
          "in a database over time and lets you explore, search, compare and export it.</p>\n<ul>\n"
          + items + "\n</ul>")

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "topics.txt"), encoding="utf-8") as topics:
        for line in topics:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            topic, target = line.split()[:2]
            page, _, heading = target.partition("#")
            if topic in guides:
                sys.exit("topics.txt: %s is a guide of its own" % topic)
            if page[:-5] not in guides:
                sys.exit("topics.txt: %s leads to %s, which is no guide" % (topic, target))
            if heading:
                with open(os.path.join(output, page), encoding="utf-8") as shown:
                    if 'id="%s"' % heading not in shown.read():
                        sys.exit("topics.txt: %s leads to %s, which has no heading %s" % (topic, page, heading))
            write(os.path.join(output, topic + ".html"), guides[page[:-5]],
                  '<p>See <a href="%s">%s</a>.</p>' % (target, html.escape(guides[page[:-5]])),
                  '<meta http-equiv="refresh" content="0; url=%s">\n' % target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
