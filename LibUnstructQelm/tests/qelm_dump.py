#!/usr/bin/env python3
# Reads a Qelm file with Python's own zip and XML readers (independent of the C++ code)
# and prints one line per fact the export tests check:
#   entry NAME
#   main EXPORTTYPE VENDOR
#   case ID NAME DATABASEID FOLDER FULL
#   toc TYPE ID FILE
#   state ID NAME REFVALUE REFTYPE PARENT GROUP
#   nodes ID COUNT WITHID x,y,z x,y,z ...
#   elements ID NODEBLOCK MAPTOIDS
#   group ELEMENTBLOCK TYPE COUNT conn=a,b,... idx=a,b,... [ids=a,b,...] [POLYHEDRONLIST=a,b,...]
#   geometry STATE INDEX APIID TYPE:BLOCKID:PARTID ...
#   geominfo INDEX PARTID:NAME:BC ...
#   result ID NAME TYPE MAPPING RID SID BASEID
#   resultstate RESULTBLOCK STATE v1,v2,...
#   values ID MAPTO DIM COUNT v,v,v...
#   ids TYPE ID a,b,...            the ids file of a node block or values block
#   set ID SETID NAME ASIDS TOTAL BLOCKTYPE:BLOCKID:a,b,... ...
#   digital yes|no                 whether the main document holds a digital signature
# Exit code 1 with a message on anything that does not hold together.
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile


def local(tag):
    return tag.split('}', 1)[-1]


def fail(msg):
    print('FAIL ' + msg)
    sys.exit(1)


def fmt(v):
    if v != v:
        return 'nan'
    if v in (float('inf'), float('-inf')):
        return 'inf' if v > 0 else '-inf'
    return '%g' % v


def main():
    z = zipfile.ZipFile(sys.argv[1])
    bad = z.testzip()
    if bad is not None:
        fail('bad entry ' + bad)
    names = {n.lower(): n for n in z.namelist()}
    for n in z.namelist():
        print('entry ' + n)

    def read(name):
        key = name.replace('\\', '/').lower()
        if key not in names:
            fail('missing entry ' + name)
        return z.read(names[key])

    def xml(name):
        return ET.fromstring(read(name))

    def children(e, name):
        return [c for c in e if local(c.tag) == name]

    def child(e, name):
        c = children(e, name)
        return c[0] if c else None

    def data(folder, el, kind, expected):
        fn = el.get('Filename')
        raw = read(folder + '/' + fn)
        if fn.lower().endswith('.txt'):
            fail('text data not expected')
        if len(raw) % 4:
            fail('data size ' + fn)
        vals = struct.unpack('<%d%s' % (len(raw) // 4, 'i' if kind == 'i' else 'f'), raw)
        n = int(el.get('NumItems'))
        if expected is not None and len(vals) != n * expected:
            fail('item count of %s: %d values for %d items' % (fn, len(vals), n))
        return vals

    def idlist(folder, fe, t, bid):
        name = fe.get('IDs') if fe is not None else None
        if not name:
            return
        raw = read(folder + '/' + name)
        vals = struct.unpack('<%di' % (len(raw) // 4), raw)
        if len(raw) % 4 or len(vals) != int(fe.get('NumItems')):
            fail('id count of ' + name)
        print('ids %s %s %s' % (t, bid, ','.join(str(v) for v in vals)))

    main_doc = xml('Qel.xml')
    fi = child(main_doc, 'FileInfo')
    et = child(fi, 'ExportType') if fi is not None else None
    print('main %s' % (et.text if et is not None else '-'))
    ts = child(fi, 'TarvoSignature') if fi is not None else None
    print('tarvo %s' % ('yes' if ts is not None and (ts.text or '').strip() else 'no'))
    ds = child(fi, 'DigitalSignature') if fi is not None else None
    print('digital %s' % ('yes' if ds is not None and (ds.text or '').strip() else 'no'))
    cases = child(main_doc, 'Cases')
    for c in (cases if cases is not None else []):
        pass
    dbs = [n for n in z.namelist() if n.lower().endswith('/database.xml')]
    for caseentry in [n for n in z.namelist() if n.lower().endswith('/case.xml')]:
        c = ET.fromstring(z.read(caseentry))
        print('case %s %s %s %s %s' % (c.get('ID'), c.get('Name'), c.get('DatabaseID'), c.get('Folder'),
                                       c.get('FullDatabase')))
    for dbentry in dbs:
        folder = dbentry.rsplit('/', 1)[0]
        toc = xml(folder + '/Database-TOC.xml')
        for b in toc:
            t = local(b.tag)
            bid = b.get('ID')
            f = b.get('File')
            print('toc %s %s %s' % (t, bid, f))
            root = xml(folder + '/' + f)
            if local(root.tag) != t or root.get('ID') != bid:
                fail('block root of ' + f)
            if t == 'StateInfo':
                for s in children(root, 'State'):
                    print('state %s %s %s %s %s %s' % (s.get('ID'), s.get('Name'), s.get('RefValue'), s.get('RefType'),
                                                       s.get('ParentID'), s.get('Group')))
            elif t == 'Nodes':
                fe = child(root, 'File')
                coords = data(folder, fe, 'f', 3) if fe is not None else ()
                pts = ['%s,%s,%s' % (fmt(coords[i]), fmt(coords[i + 1]), fmt(coords[i + 2]))
                       for i in range(0, len(coords), 3)]
                print('nodes %s %d %s %s' % (bid, len(pts), root.get('WithID'), ' '.join(pts)))
                idlist(folder, fe, t, bid)
            elif t == 'Elements':
                print('elements %s %s %s' % (bid, root.get('NodeBlock'), root.get('MapToNodeIDs')))
                for g in children(root, 'ElementGroup'):
                    fe = child(g, 'File')
                    conn = data(folder, fe, 'i', None)
                    if int(g.get('NumElementNodes')) != len(conn):
                        fail('NumElementNodes of ' + f)
                    ie = child(g, 'ElementIndices')
                    idx = data(folder, ie, 'i', 1) if ie is not None else ()
                    extra = ''
                    if fe.get('IDs'):
                        raw = read(folder + '/' + fe.get('IDs'))
                        extra += ' ids=' + ','.join(str(v) for v in struct.unpack('<%di' % (len(raw) // 4), raw))
                    for pn in ('PolyhedronElementNodeCounts', 'PolyhedronFaceCounts', 'PolyhedronFaceLocalNodes',
                               'PolyhedronFaceNodeCounts'):
                        pe = child(g, pn)
                        if pe is not None:
                            extra += ' %s=%s' % (pn, ','.join(str(v) for v in data(folder, pe, 'i', 1)))
                    print('group %s %s %s conn=%s idx=%s%s' % (bid, g.get('Type'), fe.get('NumItems'),
                                                                ','.join(str(v) for v in conn),
                                                                ','.join(str(v) for v in idx), extra))
            elif t == 'Geometry':
                for s in children(root, 'State'):
                    for g in children(s, 'Geometry'):
                        refs = ['%s:%s:%s' % (local(r.tag), r.get('BlockID'), r.get('PartID')) for r in g]
                        print('geometry %s %s %s %s' % (s.get('ID'), g.get('Index'), g.get('APIGeometryID'),
                                                        ' '.join(refs)))
            elif t == 'GeometryInfo':
                for g in children(root, 'Geometry'):
                    parts = ['%s:%s:%s' % (p.get('PartID'), p.get('PartName'), p.get('BoundaryCondition'))
                             for p in children(g, 'Part')]
                    print('geominfo %s %s' % (g.get('Index'), ' '.join(parts)))
            elif t == 'Results':
                print('result %s %s %s %s %s %s %s' % (bid, root.get('Name'), root.get('ResultType'),
                                                       root.get('ResultMapping'), root.get('ResultID'),
                                                       root.get('SectionID'), root.get('BaseResultID')))
                for s in children(root, 'State'):
                    rv = child(s, 'ResultValues')
                    ids = [c.text for c in rv] if rv is not None else []
                    print('resultstate %s %s %s' % (bid, s.get('ID'), ','.join(ids)))
            elif t == 'TransformationResults':
                print('tresult %s %s %s' % (bid, root.get('ResultID'), root.get('Name')))
                for s in children(root, 'State'):
                    rv = child(s, 'ResultValues')
                    ids = [c.text for c in rv] if rv is not None else []
                    print('tresultstate %s %s %s' % (bid, s.get('ID'), ','.join(ids)))
            elif t == 'TransformationResultValues':
                print('tvalues %s %s %s' % (bid, root.get('MapToBlockID'), root.get('MapToBlockType')))
            elif t == 'ResultValues':
                dim = int(root.get('NumDimensions'))
                fe = child(root, 'File')
                vals = data(folder, fe, 'f', dim) if fe is not None else ()
                print('values %s %s %d %d %s' % (bid, root.get('MapToBlockID'), dim, len(vals) // dim,
                                                 ','.join(fmt(v) for v in vals)))
                idlist(folder, fe, t, bid)
            elif t == 'Set':
                groups = []
                for it in children(root, 'Items'):
                    fe = child(it, 'File')
                    items = data(folder, fe, 'i', 1) if fe is not None else ()
                    groups.append('%s:%s:%s' % (it.get('BlockType'), it.get('BlockID'),
                                                ','.join(str(v) for v in items)))
                print('set %s %s %s %s %s %s' % (bid, root.get('SetID'), root.get('Name'), root.get('ItemsSpecifiedAsIDs'),
                                                 root.get('TotalNumItems'), ' '.join(groups)))


main()
