#!/usr/bin/env python3
# Reads a Qelm file with Python's own zip and XML readers, independently of the C++ code, and
# prints what the export tests check:
#   entry NAME            one line per archive entry, in archive order
#   main TAG TEXT         the text elements of the main document
#   xml ENTRY TAG ATTR=VALUE ...   every element of every other XML entry that has attributes
#   bad NAME              an entry whose stored CRC does not match its data
import sys
import xml.etree.ElementTree as ET
import zipfile


def local(tag):
    return tag.split('}', 1)[-1]


with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad:
        print('bad ' + bad)
    for info in z.infolist():
        print('entry ' + info.filename)
    for info in z.infolist():
        if not info.filename.lower().endswith('.xml'):
            continue
        root = ET.fromstring(z.read(info))
        for el in root.iter():
            text = (el.text or '').strip()
            if info.filename == 'Qel.xml' and text:
                print('main %s %s' % (local(el.tag), text))
            if el.attrib:
                attrs = ' '.join('%s=%s' % (k, v) for k, v in sorted(el.attrib.items()) if k != 'xmlns')
                print('xml %s %s %s' % (info.filename, local(el.tag), attrs))
