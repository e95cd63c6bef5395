#!/usr/bin/env python3
"""html_check.py FILE: reads a page that morvel --html wrote, or the DOM a
browser dumped of it, with Python's own HTML parser, and prints what the
tests judge as one JSON object:

  errors     what makes the markup invalid: an end tag that closes no open
             element, an element left open, an id given twice, an internal
             link to no id
  tags       how many elements of each name
  handlers   attributes that would run script (on...) or load something
  attributes how many attributes of each name
  ids        how many ids of each kind of item (w, m, l, o, s, x, p, a, t)
  sections   by section id, the text of its listing blocks (pre class "l")
  texts      every text of the page, run together
"""
import json
import re
import sys
from collections import Counter
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
ITEM = re.compile(r"([wmlosxpat])(\d+)$")
LOADS = {"src", "srcset", "data", "action", "formaction", "background", "poster"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.errors = []
        self.tags = Counter()
        self.handlers = []
        self.attributes = Counter()
        self.ids = Counter()
        self.items = Counter()
        self.links = []
        self.sections = {}
        self.section = None
        self.listing_depth = None
        self.texts = []

    def handle_starttag(self, tag, attrs, closed=False):
        self.tags[tag] += 1
        a = dict(attrs)
        for name, value in attrs:
            self.attributes[name] += 1
            if name.startswith("on") or name in LOADS:
                self.handlers.append(f"{tag} {name}")
            if name in ("href", "xlink:href") and value is not None:
                if value.startswith("#"):
                    self.links.append(value[1:])
                else:
                    self.handlers.append(f"{tag} {name}={value}")
        if "id" in a:
            self.ids[a["id"]] += 1
            m = ITEM.match(a["id"])
            if m:
                self.items[m.group(1)] += 1
        if tag == "section":
            self.section = a.get("id")
            self.sections.setdefault(self.section, "")
        if closed or tag in VOID:
            return
        self.stack.append(tag)
        if tag == "pre" and "l" in (a.get("class") or "").split() and self.listing_depth is None:
            self.listing_depth = len(self.stack)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs, closed=True)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append(f"</{tag}> closes no open element (open: {' '.join(self.stack[-3:])})")
            if tag in self.stack:
                while self.stack.pop() != tag:
                    pass
            return
        if self.listing_depth == len(self.stack):
            self.listing_depth = None
        self.stack.pop()
        if tag == "section":
            self.section = None

    def handle_data(self, data):
        self.texts.append(data)
        if self.listing_depth is not None and self.section is not None:
            self.sections[self.section] += data


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    page = Page()
    page.feed(text)
    page.close()
    if page.stack:
        page.errors.append("left open: " + " ".join(page.stack))
    for i, n in page.ids.items():
        if n > 1:
            page.errors.append(f"id {i} given {n} times")
    for target in sorted(set(page.links)):
        if target not in page.ids:
            page.errors.append(f"link to #{target}, which is no id")
    json.dump({"errors": page.errors, "tags": page.tags, "handlers": page.handlers,
               "attributes": page.attributes, "ids": page.items,
               "sections": page.sections, "texts": "".join(page.texts)}, sys.stdout)


main()
