#!/usr/bin/env python3
"""Dumps an XML export as python's XML parser reads it, texts as hex of their UTF-8 bytes:
root <name>; table <name>; record; attr <name> <value>. The file's bytes are decoded with the encoding its
declaration names (expat itself reads no multi-byte encodings)."""
import re
import sys
import xml.etree.ElementTree as ET


def h(s):
    return s.encode('utf-8').hex()


data = open(sys.argv[1], 'rb').read()
m = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', data)
text = data.decode(m.group(1).decode() if m else 'utf-8')
text = re.sub(r'^<\?xml[^>]*\?>', '', text)
root = ET.fromstring(text)
print('root', h(root.tag))
for table in root:
    print('table', h(table.tag))
    for record in table:
        print('record', h(record.tag))
        for name, value in record.attrib.items():
            print('attr', h(name), h(value))
