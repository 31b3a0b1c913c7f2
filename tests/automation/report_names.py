#!/usr/bin/python3
r"""What another program reads in a report, as the bytes of the names it holds.

Usage: report_names.py KIND FILE, KIND one of lines (a path per line), text
(fields separated by tabs), csv, html, xlsx.
Prints a JSON object: "texts", the hex bytes of every text the reader hands
out (a line, a field, a cell, the text of an element without child
elements), each decoded from the documented display form; a text that holds
what the display form writes as "\xHH" (a control character, U+FFFE, U+FFFF,
the program's private escape characters) is not in that form and left out;
"links", the hex bytes of the path of every "file:" link.

The display form: each backslash, "x" and two hex digits is the byte they
spell; every other character stands for its UTF-8 bytes.
"""
import csv
import html.parser
import json
import re
import sys
import urllib.parse

ESCAPE = re.compile(r"\\x([0-9A-Fa-f]{2})")
NOT_DISPLAYED = re.compile("[\x00-\x1f\ufffe\uffff\uf780-\uf7ff]")


def from_display(text):
    out = bytearray()
    i = 0
    while i < len(text):
        m = ESCAPE.match(text, i)
        if m:
            out.append(int(m.group(1), 16))
            i = m.end()
        else:
            out += text[i].encode("utf-8", "surrogatepass")
            i += 1
    return bytes(out)


def link_path(url):
    if not url or not url.startswith("file://"):
        return None
    return urllib.parse.unquote_to_bytes(urllib.parse.urlsplit(url).path)


def lines_of(name):
    with open(name, encoding="utf-8-sig", newline="") as f:
        return re.split("\r?\n", f.read())


def lines_report(name):
    return lines_of(name), []


def text_report(name):
    return [field for line in lines_of(name) for field in line.split("\t")], []


def csv_report(name):
    with open(name, encoding="utf-8-sig", newline="") as f:
        sample = f.read()
    # The separator is the locale's list separator: take the one the
    # header's first line of cells uses most.
    delimiter = max(";,\t", key=sample.count)
    texts = []
    for row in csv.reader(sample.splitlines(keepends=True), delimiter=delimiter):
        texts.extend(row)
    return texts, []


class LeafTexts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []  # per open element: [text, has children]
        self.texts = []
        self.links = []

    def handle_starttag(self, tag, attrs):
        for key, value in attrs:
            if key == "href":
                self.links.append(value)
        if tag in ("br", "img", "meta", "link", "hr", "input", "col"):
            return
        if self.stack:
            self.stack[-1][1] = True
        self.stack.append(["", False])

    def handle_data(self, data):
        if self.stack:
            self.stack[-1][0] += data

    def handle_endtag(self, tag):
        if tag in ("br", "img", "meta", "link", "hr", "input", "col") or not self.stack:
            return
        text, children = self.stack.pop()
        if not children:
            self.texts.append(text)


def html_report(name):
    parser = LeafTexts()
    with open(name, encoding="utf-8-sig") as f:
        parser.feed(f.read())
    parser.close()
    return parser.texts, parser.links


def xlsx_report(name):
    import openpyxl

    texts, links = [], []
    for ws in openpyxl.load_workbook(name).worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if isinstance(cell.value, str):
                    texts.append(cell.value)
                if cell.hyperlink is not None:
                    links.append(cell.hyperlink.target)
    return texts, links


def main():
    kind, name = sys.argv[1], sys.argv[2]
    # A report is UTF-8 text in the display form: anything else fails here
    # with the reader's own error.
    texts, links = {"lines": lines_report, "text": text_report, "csv": csv_report, "html": html_report, "xlsx": xlsx_report}[kind](name)
    paths = [link_path(url) for url in links]
    json.dump({"texts": sorted({from_display(t).hex() for t in texts if not NOT_DISPLAYED.search(t)}),
               "links": sorted({p.hex() for p in paths if p is not None})}, sys.stdout)


if __name__ == "__main__":
    main()
