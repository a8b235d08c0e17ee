#!/usr/bin/env python3
# Lists the meta data a written .qelm states for its first case, read with Python's zip and
# XML readers only, one item a line:
#   fulldatabase True|False      (the first case's flag; "cases N" before it)
#   state<TAB>ID<TAB>NAME
#   part<TAB>GEOMETRY_INDEX<TAB>ID<TAB>NAME
#   result<TAB>TYPE<TAB>ID<TAB>SECTION<TAB>NAME     (TYPE as the block writes it: Scalar, Vector...)
#   geometry<TAB>STATE<TAB>INDEX<TAB>POSITION<TAB>PARTID<TAB>ELEMENTS<TAB>USED_NODES<TAB>NODE_SUM<TAB>CONNECTIVITY_SUM
#       one part entry of a state's geometry: its elements (polygons of a face set), the nodes
#       its connectivity uses, the sum of x + 2y + 3z over those nodes and over every
#       connectivity entry's node
#   resultstate<TAB>TYPE<TAB>ID<TAB>SECTION<TAB>STATE<TAB>MAPPING<TAB>RELATIVE<TAB>VALUES_BLOCK_IDS
#       the values blocks a stored (not derived) result lists for a state
#   values<TAB>ID<TAB>MAPTO<TAB>DIM<TAB>V,V,...<TAB>IDS
#       a result-values block: its floats (9 significant digits, every component in order)
#       and its item ids (empty without)
import struct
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

    def data(block_path, name):
        block_folder = block_path.replace('\\', '/').rsplit('/', 1)[0]
        return z.read(names[(block_folder + '/' + name.replace('\\', '/').split('/')[-1]).lower()])

    def ints(raw):
        return struct.unpack('<%di' % (len(raw) // 4), raw[:len(raw) // 4 * 4])

    blocks = {}
    for entry in toc:
        blocks[(local(entry.tag), entry.get('ID'))] = folder + '/' + entry.get('File')

    def nodes_of(block_id):
        path = blocks[('Nodes', block_id)]
        block = xml(path)
        xyz, ids = [], []
        for f in block.iter():
            if local(f.tag) == 'File':
                raw = data(path, f.get('Filename'))
                xyz = struct.unpack('<%df' % (len(raw) // 4), raw)
                if block.get('WithID') == 'true' and (f.get('IDs') or '').strip():
                    ids = ints(data(path, f.get('IDs')))
        return [xyz[3 * i] + 2.0 * xyz[3 * i + 1] + 3.0 * xyz[3 * i + 2] for i in range(len(xyz) // 3)], ids

    def part_line(kind, block_id):
        path = blocks[(kind, block_id)]
        block = xml(path)
        weights, ids = nodes_of(block.get('NodeBlock'))
        by_id = {n: i for i, n in enumerate(ids)}
        map_ids = block.get('MapToNodeIDs') == 'true'
        refs, count = [], 0
        if kind == 'Elements':
            for group in block:
                if local(group.tag) != 'ElementGroup':
                    continue
                for f in group:
                    if local(f.tag) == 'File':
                        count += int(f.get('NumItems'))
                        refs += ints(data(path, f.get('Filename')))
        else:
            for f in block:
                if local(f.tag) == 'File':
                    stored = ints(data(path, f.get('Filename')))
                    count += sum(1 for v in stored if v < 0)
                    refs += [abs(v) for v in stored]
        index = [by_id[v] if map_ids else v - 1 for v in refs]
        used = set(index)
        return '%d\t%d\t%.6g\t%.6g' % (count, len(used), sum(weights[i] for i in used),
                                       sum(weights[i] for i in index))

    for entry in toc:
        kind = local(entry.tag)
        if kind not in ('StateInfo', 'GeometryInfo', 'Results', 'Geometry'):
            continue
        block = xml(folder + '/' + entry.get('File'))
        if kind == 'Geometry':
            for s in block:
                for g in s:
                    for position, r in enumerate(g):
                        print('geometry\t%s\t%s\t%d\t%s\t%s' % (
                            s.get('ID'), g.get('Index'), position, r.get('PartID'),
                            part_line('Elements' if local(r.tag) == 'Elements' else local(r.tag), r.get('BlockID'))))
        elif kind == 'StateInfo':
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
            if block.get('BaseResultID', '-1') != '-1':
                continue
            for s in block:
                if local(s.tag) != 'State':
                    continue
                ids = [c.text for r in s if local(r.tag) == 'ResultValues' for c in r]
                print('resultstate\t%s\t%s\t%s\t%s\t%s\t%s\t%s' % (
                    block.get('ResultType'), block.get('ResultID'), block.get('SectionID', '-1'), s.get('ID'),
                    block.get('ResultMapping', 'None'), block.get('RelativeDisplacements', 'false'), ','.join(ids)))

    for entry in toc:
        if local(entry.tag) != 'ResultValues':
            continue
        path = folder + '/' + entry.get('File')
        block = xml(path)
        values, ids = (), ()
        for f in block:
            if local(f.tag) == 'File':
                raw = data(path, f.get('Filename'))
                values = struct.unpack('<%df' % (len(raw) // 4), raw[:len(raw) // 4 * 4])
                if (f.get('IDs') or '').strip():
                    ids = ints(data(path, f.get('IDs')))
        print('values\t%s\t%s\t%s\t%s\t%s' % (entry.get('ID'), block.get('MapToBlockID'), block.get('NumDimensions'),
                                               ','.join('%.9g' % v for v in values), ','.join(str(i) for i in ids)))


main()
