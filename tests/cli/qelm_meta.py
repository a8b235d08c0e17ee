#!/usr/bin/env python3
# Lists the meta data a written .qelm states for its first case, read with Python's zip and
# XML readers only, one item a line:
#   fulldatabase True|False      (the first case's flag; "cases N" before it)
#   state<TAB>ID<TAB>NAME
#   part<TAB>GEOMETRY_INDEX<TAB>ID<TAB>NAME
#   result<TAB>TYPE<TAB>ID<TAB>SECTION<TAB>NAME     (TYPE as the block writes it: Scalar, Vector...)
import sys
import xml.etree.ElementTree as ET
import zipfile


def local(tag):
    return tag.split('}', 1)[-1]


def main():
    z = zipfile.ZipFile(sys.argv[1])
    names = {n.lower(): n for n in z.namelist()}

    def xml(path):
        return ET.fromstring(z.read(names[path.replace('\\', '/').lower()]))

    main_doc = xml('Qel.xml')
    cases = [e for e in main_doc.iter() if local(e.tag) == 'Case']
    databases = {e.get('ID'): e for e in main_doc.iter() if local(e.tag) == 'Database'}
    print('cases %d' % len(cases))
    print('fulldatabase %s' % cases[0].get('FullDatabase', 'False'))
    folder = databases[cases[0].get('DatabaseID')].get('Folder')
    toc = xml(folder + '/Database-TOC.xml')
    for entry in toc:
        kind = local(entry.tag)
        if kind not in ('StateInfo', 'GeometryInfo', 'Results'):
            continue
        block = xml(folder + '/' + entry.get('File'))
        if kind == 'StateInfo':
            for s in block:
                if local(s.tag) == 'State':
                    print('state\t%s\t%s' % (s.get('ID'), s.get('Name')))
        elif kind == 'GeometryInfo':
            for g in block:
                for p in g:
                    if local(p.tag) == 'Part':
                        print('part\t%s\t%s\t%s' % (g.get('Index'), p.get('PartID'), p.get('PartName')))
        else:
            print('result\t%s\t%s\t%s\t%s' % (block.get('ResultType'), block.get('ResultID'),
                                              block.get('SectionID', '-1'), block.get('Name')))


main()
