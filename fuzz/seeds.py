#!/usr/bin/env python3
# Writes the seed inputs of the fuzz targets: seeds.py TESTDATA_DIR OUT_DIR [CONVERTER [FORGE_SEEDS]]
# Real sample files come from TESTDATA_DIR (../shared/testdata); small generated files cover
# what the samples lack (collections, series, Pvox models); output-database fixtures come from
# the example of platform/odbapi/README.md. A target whose input holds several files gets them
# joined by the separator line of fuzz/FuzzSupport.h. With CONVERTER (a built Quendor), the
# container target gets .qelm files converted from the other seeds; with FORGE_SEEDS (built by
# fuzz/build) the forging target gets analyses written by the tests' fixture.
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SEPARATOR = b'\n--8<--\n'
# Larger samples slow every execution down more than they add: they are left out.
MAX_SEED_BYTES = 100000
# The start of a file that detection seeds keep.
DETECT_SEED_BYTES = 65536


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(folder, name, data):
    if len(data) > MAX_SEED_BYTES:
        return
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


FOAM_HEADER = b'FoamFile\n{\n    version 2.0;\n    format %s;\n    class %s;\n    object %s;\n}\n'


def foam_block(nx, binary, x0, patches):
    """An OpenFOAM mesh of nx x 1 x 1 unit cells from x = x0: (name, bytes) of points, faces,
    owner, neighbour and boundary; patches are (name, type, sides)."""
    def p(i, j, k):
        return i + (nx + 1) * (j + 2 * k)
    points = [(x0 + i, j, k) for k in range(2) for j in range(2) for i in range(nx + 1)]
    faces, owner, neighbour = [], [], []
    for i in range(nx - 1):
        faces.append((p(i + 1, 0, 0), p(i + 1, 1, 0), p(i + 1, 1, 1), p(i + 1, 0, 1)))
        owner.append(i)
        neighbour.append(i + 1)
    sides = {
        'xmin': [((p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)), 0)],
        'xmax': [((p(nx, 0, 0), p(nx, 1, 0), p(nx, 1, 1), p(nx, 0, 1)), nx - 1)],
        'ymin': [((p(i, 0, 0), p(i + 1, 0, 0), p(i + 1, 0, 1), p(i, 0, 1)), i) for i in range(nx)],
        'ymax': [((p(i, 1, 0), p(i, 1, 1), p(i + 1, 1, 1), p(i + 1, 1, 0)), i) for i in range(nx)],
        'zmin': [((p(i, 0, 0), p(i, 1, 0), p(i + 1, 1, 0), p(i + 1, 0, 0)), i) for i in range(nx)],
        'zmax': [((p(i, 0, 1), p(i + 1, 0, 1), p(i + 1, 1, 1), p(i, 1, 1)), i) for i in range(nx)],
    }
    boundary = b''
    for name, kind, names in patches:
        start = len(faces)
        for side in names:
            for face, cell in sides[side]:
                faces.append(face)
                owner.append(cell)
        boundary += b'%s\n{\n    type %s;\n    nFaces %d;\n    startFace %d;\n}\n' % (
            name, kind, len(faces) - start, start)
    fmt = b'binary' if binary else b'ascii'
    note = b'    note "nPoints: %d nCells: %d";\n' % (len(points), nx)

    def labels(values):
        if binary:
            return b'%d\n(' % len(values) + struct.pack('<%di' % len(values), *values) + b')\n'
        return b'%d\n(\n' % len(values) + b''.join(b'%d\n' % v for v in values) + b')\n'
    if binary:
        pts = b'%d\n(' % len(points) + struct.pack('<%dd' % (3 * len(points)), *[c for q in points for c in q]) + b')\n'
        fcs = labels([4 * k for k in range(len(faces) + 1)]) + labels([n for f in faces for n in f])
        face_class = b'faceCompactList'
    else:
        pts = b'%d\n(\n' % len(points) + b''.join(b'(%g %g %g)\n' % q for q in points) + b')\n'
        fcs = b'%d\n(\n' % len(faces) + b''.join(b'4(%d %d %d %d)\n' % f for f in faces) + b')\n'
        face_class = b'faceList'
    own_header = (FOAM_HEADER % (fmt, b'labelList', b'owner')).replace(b'}\n', note + b'}\n')
    return [(b'points', FOAM_HEADER % (fmt, b'vectorField', b'points') + pts),
            (b'faces', FOAM_HEADER % (fmt, face_class, b'faces') + fcs),
            (b'owner', own_header + labels(owner)),
            (b'neighbour', FOAM_HEADER % (fmt, b'labelList', b'neighbour') + labels(neighbour)),
            (b'boundary', FOAM_HEADER % (b'ascii', b'polyBoundaryMesh', b'boundary') +
             b'%d\n(\n' % len(patches) + boundary + b')\n')]


def foam_field(binary, cls, name, components, values, boundary):
    """An OpenFOAM cell field: its internal list and the entries of its boundaryField."""
    kind = {1: b'scalar', 3: b'vector', 6: b'symmTensor'}[components]
    count = len(values) // components
    if binary:
        data = struct.pack('<%dd' % len(values), *values)
    elif components == 1:
        data = b'\n' + b''.join(b'%g\n' % v for v in values)
    else:
        data = b'\n' + b''.join(b'(' + b' '.join(b'%g' % v for v in values[e * components:(e + 1) * components]) +
                                b')\n' for e in range(count))
    return (FOAM_HEADER % (b'binary' if binary else b'ascii', cls, name) +
            b'dimensions [0 1 -1 0 0 0 0];\ninternalField nonuniform List<%s> %d(%s);\n'
            b'boundaryField\n{\n%s}\n' % (kind, count, data, boundary))


def vtu(points=4, cells=1, point_data=b'', cell_data=b''):
    coordinates = b' '.join(b'%d %d %d' % (i % 2, (i // 2) % 2, i // 4) for i in range(points))
    connectivity = b' '.join(b'%d' % (i % points) for i in range(4 * cells))
    offsets = b' '.join(b'%d' % (4 * (i + 1)) for i in range(cells))
    types = b' '.join(b'10' for _ in range(cells))
    return (b'<VTKFile type="UnstructuredGrid" version="0.1" byte_order="LittleEndian">\n'
            b'<UnstructuredGrid><Piece NumberOfPoints="%d" NumberOfCells="%d">\n'
            b'<PointData>%s</PointData><CellData>%s</CellData>\n'
            b'<Points><DataArray type="Float32" NumberOfComponents="3" format="ascii">%s</DataArray></Points>\n'
            b'<Cells><DataArray type="Int32" Name="connectivity" format="ascii">%s</DataArray>\n'
            b'<DataArray type="Int32" Name="offsets" format="ascii">%s</DataArray>\n'
            b'<DataArray type="UInt8" Name="types" format="ascii">%s</DataArray></Cells>\n'
            b'</Piece></UnstructuredGrid></VTKFile>\n') % (points, cells, point_data, cell_data, coordinates,
                                                          connectivity, offsets, types)


FIELDS = (b'<DataArray type="Float64" Name="T" format="ascii">1 2 3 4</DataArray>'
          b'<DataArray type="Float32" Name="U" NumberOfComponents="3" format="ascii">0 0 0 1 1 1 2 2 2 3 3 3'
          b'</DataArray>'
          b'<DataArray type="Float32" Name="S" NumberOfComponents="6" ComponentName0="xx" format="ascii">'
          + b' '.join(b'%d' % i for i in range(24)) + b'</DataArray>')
CELL_FIELDS = b'<DataArray type="Int32" Name="id" format="ascii">7</DataArray>'


def pvd(members):
    rows = b''.join(b'<DataSet timestep="%s" part="%d" file="%s"/>\n' % (t, p, f) for t, p, f in members)
    return b'<VTKFile type="Collection" version="0.1"><Collection>\n' + rows + b'</Collection></VTKFile>\n'


def vtm(members):
    rows = b''.join(b'<Block index="%d" name="block %d"><DataSet index="0" file="%s"/></Block>\n' % (i, i, f)
                    for i, f in enumerate(members))
    return (b'<VTKFile type="vtkMultiBlockDataSet" version="1.0" byte_order="LittleEndian">'
            b'<vtkMultiBlockDataSet>\n' + rows + b'</vtkMultiBlockDataSet></VTKFile>\n')


def pvox_v1(parts):
    out = struct.pack('<ii', 120203, len(parts))
    for color, vertices, triangles in parts:
        out += struct.pack('<Iii', color, len(vertices), len(triangles))
        for v in vertices:
            out += struct.pack('<fff', *v)
        for t in triangles:
            out += struct.pack('<iii', *t)
    return out


def pvox_v4(parts):
    out = struct.pack('<iii', 12072001, 0, len(parts))
    for i, (color, vertices, primitives, per) in enumerate(parts):
        out += struct.pack('<iIiiiii', i + 10, color, len(vertices), 0, -1, len(primitives), per)
        for v in vertices:
            out += struct.pack('<fff', *v)
        for p in primitives:
            out += struct.pack('<%di' % per, *p)
    return out


def pvxr(values_per_part):
    out = struct.pack('<ii', 20161115, len(values_per_part))
    for values in values_per_part:
        out += struct.pack('<i', len(values)) + b''.join(struct.pack('<f', v) for v in values)
    return out


def odb_example():
    # The fixture of the example in the stand-in's documentation.
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'platform', 'odbapi', 'README.md')
    text = read(readme).decode('utf-8')
    found = re.search(r'### Example\s*```\n(.*?)```', text, re.S)
    return found.group(1).encode('utf-8') if found else b'QUENDOR-ODB-FIXTURE 1\n'


ODB_ASSEMBLY = b'''QUENDOR-ODB-FIXTURE 1
database title="Assembly" version="Abaqus/Standard release 2"
section-category "shell" "S4R"
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "Mid, (fraction = 0.0)"
section-point 3 "SPOS, (fraction = 1.0)"
instance "A"
nodes 4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
elements 1 type=S4R geometry=11 nodes=4 category="shell"
1 1 2 3 4
instance "B"
nodes 8
1 0 0 1
2 1 0 1
3 1 1 1
4 0 1 1
5 0 0 2
6 1 0 2
7 1 1 2
8 0 1 2
elements 1 type=C3D8R geometry=16 nodes=8
1 1 2 3 4 5 6 7 8
assembly "Root"
nodes 2
100 5 5 5
101 1 0 0 instance="A" node=2
elements 2 type=CONN3D2 geometry=3 nodes=2
50 "A" 1 100
51 0 "B" 7
datum-csys "CS1" type=CYLINDRICAL 0 0 0  1 0 0  0 1 0  0 0 1
display-body "DB" instance="B" node1=100 node2=3 node2-instance="A"
sector-definition sectors=6 0 0 0  0 0 1
'''


def native(magic, version, swap=False, split=False):
    """A native dataset file of the form (magic 101491, 31601, 82610 or 32411), written here
    byte by byte: a model coordinate dataset with a text and an integer attribute, a double
    result and a text dataset. Tables hold just the datasets' entries (the reader needs no
    more), which keeps the seeds small."""
    wide = magic in (82610, 32411)
    w, unit, trailer = (8 if wide else 4), (256 if magic == 31601 else 1), (16 if wide else 8)
    name_w, att_w, val_w = {1: (32, 16, 32), 2: (64, 16, 32), 3: (64, 16, 64), 4: (64, 32, 64)}.get(version,
                                                                                                  (256, 256, 256))
    order = '>' if swap else '<'

    def words(*values):
        return struct.pack(order + ('q' if wide else 'i') * len(values), *values)
    out = bytearray(28 if wide else 16)

    def block(payload, nxt=(0, 0)):
        while len(out) % unit:
            out.append(0)
        position = len(out)
        out.extend(payload)
        out.extend(words(*nxt))
        while len(out) % unit:
            out.append(0)
        return position // unit, len(payload) + trailer

    def chain(payload):
        if not split or len(payload) < 2:
            return block(payload)
        second = block(payload[len(payload) // 2:])
        return block(payload[:len(payload) // 2], second)

    base_words = 100 if magic == 32411 else 7
    base_at = len(out) if unit == 1 else 256
    block(bytes(base_words * w))
    text = b'Position' + (b'\0' if wide else b'')
    datasets = [(b'X.N', 4, 2, 2, 2, struct.pack(order + '4f', 1.5, 2.5, -3.5, 4.25),
                 [(b'Contents', len(text), 3, text), (b'Link', 2, 1, struct.pack(order + '2i', 7, 8))]),
                (b'D.N:3', 2, 1, 2, 4, struct.pack(order + '2d', 1e-3, -2e200), []),
                (b'PARAMETER.HOL.T', 1, 1, 1, 3, b'ABCD', [])]
    offsets, sizes = [], []
    for name, count, rows, entities, datatype, data, attributes in datasets:
        where = chain(data)
        record = words(len(data), *where) + name.ljust(name_w, b'\0')
        record += words(count, rows, entities, datatype, len(attributes))
        for aname, acount, atype, avalue in attributes:
            record += aname.ljust(att_w, b'\0') + words(acount, atype) + avalue.ljust(val_w, b'\0')
        o, z = chain(record)
        offsets.append(o)
        sizes.append(z)
    offtab = block(words(*offsets))
    siztab = block(words(*sizes))
    base = words(version, 0 if swap else 1, len(datasets), *offtab, *siztab)
    if magic == 32411:
        base += words(447, 5, 3, 2024, 9, 8, 7, 5, 3, 2024, 9, 8, 7)
    out[base_at:base_at + len(base)] = base
    head = struct.pack(order + 'i', magic) + words(0, 0, len(out) // unit)
    out[0:len(head)] = head
    return bytes(out)


def mem_stream(datasets, order):
    # A memory-library stream: magic, an unused word, four date and time triples, the root
    # library. A dataset is (name, data type, values, attributes, sub-datasets); values are
    # numbers of the data type or None (no values); attributes (name, type, values or text).
    def i32(v):
        return struct.pack(order + 'i', v)

    def record(body):
        return i32(len(body)) + body

    def library(items):
        out = i32(len(items))
        for name, datatype, values, atts, sub in items:
            n = len(values) // (2 if datatype in (6, 7) else 1) if values else (0 if datatype == 0 else 4)
            out += record(i32(0) + i32(len(name) + 1) + name + b'\0' + struct.pack(order + 'q', n)
                          + i32(1) + i32(n) + i32(datatype))
            out += i32(len(atts))
            for aname, atype, avalue in atts:
                if atype == 3:
                    value, length = avalue + b'\0', len(avalue) + 1
                else:
                    code = {1: 'i', 2: 'f', 4: 'd'}[atype]
                    value, length = struct.pack(order + code * len(avalue), *avalue), len(avalue)
                out += record(i32(0) + i32(len(aname) + 1) + aname + b'\0' + i32(atype) + i32(length)
                              + i32(len(value)) + value)
            if datatype == 0:
                out += library(sub)
                continue
            out += struct.pack(order + 'q', 1 if values else 0)
            if values:
                code = {1: 'i', 2: 'f', 3: 'i', 4: 'd', 6: 'f', 7: 'd'}[datatype]
                out += struct.pack(order + code * len(values), *values)
        return out

    head = i32(0x10AD) + i32(0) + b''.join(i32(v) for v in (1, 2, 2024, 3, 4, 5, 6, 7, 2025, 8, 9, 10))
    return head + library(datasets)


def ansys_records(records, word_count=True, order='<', release=b'2.91'):
    # An ANSYS result file: the file header (100 words, the release text in word 9), the
    # second record (40 words from 12), then the records given as (flags, stored bytes).
    def word(v):
        return struct.pack(order + 'i', v)

    def record(flags, body):
        n = len(body) // 4
        length = n if word_count else 4 + 4 * n
        return word(length) + struct.pack(order + 'I', flags) + body + word(length)

    header = b''.join(release if w == 9 else word(12 if w == 0 else 0) for w in range(100))
    out = record(0x80000000, header) + record(0x80000000, b''.join(word(12 if w == 0 else w) for w in range(40)))
    for flags, body in records:
        out += record(flags, body)
    return out


def ansys_seeds(order):
    i = lambda *v: struct.pack(order + '%di' % len(v), *v)
    d = lambda *v: struct.pack(order + '%dd' % len(v), *v)
    h = lambda *v: struct.pack(order + '%dh' % len(v), *v)
    plain = zlib.compress(i(4, -5, 6))
    plain += b'\0' * (-len(plain) % 4)
    return [
        (0x80000000, i(1, 2, 3)),
        (0, d(1.5, -2.5)),
        (0x40000000, struct.pack(order + '2f', 0.5, 2.0)),
        (0x08000000, i(5, 0x15) + d(1.0, 2.0, 3.0)),
        (0x80000000 | 0x10000000, i(8, 3, 3, 7, 0, 2, 10, 11, -5, -3, 9)),
        (0xC8000000, i(6, 0x3B) + h(-3, 300, 7, -32768, 5, 0)),
        (0xD0000000, i(7, 2, 2) + h(-9, 0) + i(-3, 3) + h(4, 5, -6, 0)),
        (0x80000000 | 0x20000000, plain),
    ]


MEM_SAMPLE = [
    (b'X.N', 2, [0.0, 1.0, 2.0, 3.0, 4.0, 5.0], [(b'Contents', 3, b'Position'), (b'Ids', 1, [7, 8])], []),
    (b'ELEM.NODE.EL', 1, [1, 2, 1, 2], [(b'Scale', 4, [2.5])], []),
    (b'D.N:1', 4, [0.5, 1.5, 2.5], [(b'DataType', 3, b'Vector')], []),
    (b'C.N:1', 6, [1.0, 2.0, 3.0, 4.0], [], []),
    (b'Z.N:1', 7, [1.0, 2.0], [], []),
    (b'EMPTY.N:1', 2, None, [], []),
    (b'REMESH.L:1', 0, None, [(b'Description', 3, b'Remeshed')],
     [(b'X.N', 2, [9.0, 8.0, 7.0], [], []), (b'INNER.L', 0, None, [], [(b'D.N:2', 1, [42, 43], [], [])])]),
]


def unv_text():
    """A text universal file of the datasets the samples lack: old nodes (15), a system (18),
    old elements (780), colours (436) and old groups (752)."""
    lines = ['    -1', '    18', '%10d%10d%10d%10d%10d' % (1, 0, 0, 1, 1), 'CS1',
             '%13.5E%13.5E%13.5E%13.5E%13.5E%13.5E' % (0, 0, 0, 1, 0, 0), '%13.5E%13.5E%13.5E' % (0, 0, 1), '    -1',
             '    -1', '    15']
    for k in range(1, 5):
        lines.append('%10d%10d%10d%10d%13.5E%13.5E%13.5E' % (k, 1, 1, 1, k % 2, k // 2, 0))
    lines += ['    -1', '    -1', '   780', '%10d%10d%10d%10d%10d%10d%10d%10d' % (1, 94, 0, 1, 0, 1, 2, 4),
              '%10d%10d%10d%10d' % (1, 2, 4, 3), '    -1', '    -1', '   436', '%10d' % 3,
              '%13.5E%13.5E%13.5E' % (0.5, 0.5, 1), '    -1', '    -1', '   752', '%10d%10d%10d%10d%10d%10d' % (1, 0, 0, 0, 0, 2),
              'Group', '%10d%10d%10d%10d' % (8, 1, 7, 2), '    -1']
    return ('\n'.join(lines) + '\n').encode()


def unv_binary(order):
    """A binary universal file: nodes (2411), a hexahedron and a beam (2412), a group (2467)."""
    def i32(*values):
        return struct.pack(order + '%di' % len(values), *values)

    def f64(*values):
        return struct.pack(order + '%dd' % len(values), *values)

    def dataset(number, record):
        return i32(-1) + struct.pack(order + 'q', len(record)) + i32(number) + record

    nodes = b''
    for k in range(8):
        nodes += i32(k + 1, 1, 1, 11) + f64(k % 2, (k // 2) % 2, k // 4)
    nodes += i32(-1)
    elements = i32(1, 115, 1, 1, 7, 8, 1, 2, 4, 3, 5, 6, 8, 7)
    elements += i32(2, 21, 1, 1, 7, 2, 0, 1, 2, 1, 0) + i32(-1)
    group = i32(1, 0, 0, 0, 0, 0, 0, 2) + b'Group'.ljust(80, b' ') + i32(8, 1, 0, 0, 7, 1, 0, 0) + i32(-1)
    return b'BUN ' + i32(1, 0, 0) + dataset(2411, nodes) + dataset(2412, elements) + dataset(2467, group)


def main():
    testdata, out = sys.argv[1], sys.argv[2]
    converter = sys.argv[3] if len(sys.argv) > 3 else None
    forge_seeds = sys.argv[4] if len(sys.argv) > 4 else None
    if os.path.isdir(out):
        shutil.rmtree(out)
    vtk = os.path.join(testdata, 'vtk')

    stl = os.path.join(testdata, 'stl')
    for name in sorted(os.listdir(stl)) if os.path.isdir(stl) else []:
        data = read(os.path.join(stl, name))
        write(out + '/stl', name, data)
    write(out + '/stl', 'text.stl', b'solid a\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n'
                                    b'   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid a\n')
    binary = b'b' * 80 + struct.pack('<I', 2)
    for t in range(2):
        binary += struct.pack('<12f', 0, 0, 1, t, 0, 0, t, 1, 0, t, 0, 1) + b'\0\0'
    write(out + '/stl', 'binary.stl', binary)

    singles = [n for n in sorted(os.listdir(vtk)) if n.endswith('.vtu')] if os.path.isdir(vtk) else []
    for name in singles:
        write(out + '/vtu', name, read(os.path.join(vtk, name)))
    write(out + '/vtu', 'fields.vtu', vtu(4, 1, FIELDS, CELL_FIELDS))
    write(out + '/vtu', 'series.vtu', vtu(4, 1, FIELDS) + SEPARATOR + vtu(4, 1, FIELDS, CELL_FIELDS))
    series = os.path.join(vtk, 'series')
    if os.path.isdir(series):
        members = [read(os.path.join(series, n)) for n in sorted(os.listdir(series))]
        write(out + '/vtu', 'real-series.vtu', SEPARATOR.join(members))

    write(out + '/vtm', 'two.vtm', SEPARATOR.join([vtm([b'm0.vtu', b'm1.vtu']), vtu(4, 1, FIELDS), vtu(4, 1)]))
    blow = os.path.join(vtk, 'ex-blow_5.vtm')
    if os.path.isfile(blow):
        text = read(blow)
        files = re.findall(rb'file="([^"]+)"', text)[:4]
        members = [read(os.path.join(vtk, f.decode())) for f in files]
        renamed = text
        for i, f in enumerate(files):
            renamed = renamed.replace(b'"' + f + b'"', b'"m%d.vtu"' % i)
        renamed = re.sub(rb'<Piece index="\d+">\s*<DataSet index="\d+" file="ex-blow[^"]*"/>\s*</Piece>', b'', renamed)
        write(out + '/vtm', 'ex-blow_5.vtm', SEPARATOR.join([renamed] + members))

    write(out + '/pvd', 'steps.pvd', SEPARATOR.join([pvd([(b'0', 0, b'm0.vtu'), (b'0.5', 0, b'm1.vtu'),
                                                          (b'0.5', 1, b'm2.vtu')]),
                                                     vtu(4, 1, FIELDS), vtu(4, 1, FIELDS), vtu(4, 1, b'', CELL_FIELDS)]))
    write(out + '/pvd', 'blocks.pvd', SEPARATOR.join([pvd([(b'1', 0, b'm0.vtm'), (b'2', 0, b'm1.vtm')]),
                                                      vtm([b'm2.vtu']), vtm([b'm2.vtu', b'm3.vtu']),
                                                      vtu(4, 1, FIELDS), vtu(4, 1)]))
    for name in singles[:3]:
        write(out + '/pvd', 'real-' + name + '.pvd',
              SEPARATOR.join([pvd([(b'0', 0, b'm0.vtu')]), read(os.path.join(vtk, name))]))

    triangle = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    quad = [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
    tree = (b'{"roots":[{"name":"model","geoPartIndices":[0],'
            b'"children":[{"name":"body","geoPartIndices":[1]}]}]}')
    write(out + '/pvox', 'v1.pvox', SEPARATOR.join([
        pvox_v1([(0xFF0000FF, triangle, [(0, 1, 2)]), (0x00FF00FF, quad, [(0, 1, 2), (0, 2, 3)])]),
        pvxr([[7.5], [0, 1, 2, 3]]), tree]))
    write(out + '/pvox', 'v4.pvox', SEPARATOR.join([
        pvox_v4([(0xFF0000FF, triangle, [(0, 1, 2)], 3), (0x00FF00FF, quad, [(0, 1, 2, 3)], 4)]),
        pvxr([[1, 2, 3], [4]]), tree]))
    write(out + '/pvox', 'alone.pvox', pvox_v1([(0xFF, triangle, [(0, 1, 2)])]))

    example = odb_example()
    write(out + '/odb', 'example.odb', example)
    write(out + '/odb', 'upgrade.odb', example.replace(b'QUENDOR-ODB-FIXTURE 1\n',
                                                       b'QUENDOR-ODB-FIXTURE 1 upgrade-required\n', 1))
    # A position outside the enumeration once loaded as one; face codes pass as numbers.
    odd_codes = [('position16.odb', example.replace(b'position=NODAL', b'position=16', 2)),
                 ('faces.odb', example + b'field "P" type=SCALAR\nlocation position=ELEMENT_FACE\n'
                  b'block position=ELEMENT_FACE instance="PART-1-1" values=1 width=1 elements=1\n'
                  b'element-labels 1\nfaces -2147483648\ndata 1\n')]
    for name, data in odd_codes:
        write(out + '/odb', name, data)

    # The bridge of the reader kit reads the same fixtures, and the root assembly's own nodes
    # and elements, display bodies, datum systems and cyclic symmetry besides.
    write(out + '/vdmodb', 'example.odb', example)
    write(out + '/vdmodb', 'upgrade.odb', example.replace(b'QUENDOR-ODB-FIXTURE 1\n',
                                                          b'QUENDOR-ODB-FIXTURE 1 upgrade-required\n', 1))
    write(out + '/vdmodb', 'assembly.odb', ODB_ASSEMBLY)
    for name, data in odd_codes:
        write(out + '/vdmodb', name, data)

    abaqus = os.path.join(testdata, 'abaqus')
    for name in sorted(os.listdir(abaqus)) if os.path.isdir(abaqus) else []:
        if name.lower().endswith('.fil'):
            write(out + '/fil', name, read(os.path.join(abaqus, name)))
    if not os.path.isdir(out + '/fil'):
        write(out + '/fil', 'empty.fil', b'')
    # The whole result route: each sample alone, and one with a second file appended.
    fils = sorted(n for n in os.listdir(abaqus) if n.lower().endswith('.fil')) if os.path.isdir(abaqus) else []
    for name in fils:
        write(out + '/fil_route', name, read(os.path.join(abaqus, name)))
    if fils:
        first = read(os.path.join(abaqus, fils[0]))
        write(out + '/fil_route', 'appended.fil', first + SEPARATOR + first)
    if not os.path.isdir(out + '/fil_route'):
        write(out + '/fil_route', 'empty.fil', b'')
    # Input decks: named files (the deck first), see splitNamedFiles of FuzzSupport.h.
    for name in sorted(os.listdir(abaqus)) if os.path.isdir(abaqus) else []:
        if name.lower().endswith('.inp'):
            write(out + '/inp', name, name.encode() + b'\n' + read(os.path.join(abaqus, name)))
    write(out + '/inp', 'includes.inp', SEPARATOR.join([
        b'deck.inp\n*Heading\n a title\n*Parameter\nw = 2.5 * 2 # width\nn = "N1"\n'
        b'*Node, nset=<n>\n1, <w>, 0.\n*Include, input=sub\\part.inp\n4, 0., 0.\n'
        b'*Element, type=T3D2, input=ELEMS.txt\n*Nset, nset=A,\n generate\n 1, 4, 1\n*Include, input=sub/Part.INP\n',
        b'part.inp\n2, 1., 1.\n** remark\n3, 1.e-3, <n>,\n',
        b'elems.txt\n1, 1, 2\n2, 2, 3\n']))
    # A flat deck that reaches every node and element keyword of the deck library.
    write(out + '/inp', 'generated.inp', b'generated.inp\n'
          b'*NODE, NSET=ENDS\n1, 0., 0., 0.\n11, 10., 0., 0.\n*NODE, SYSTEM=C\n21, 2., 90., 1.\n'
          b'*SYSTEM\n0., 0., 0., 0., 1., 0.\n*NODE\n31, 1., 2., 3.\n*SYSTEM\n'
          b'*NGEN, NSET=LINE\n1, 11, 1\n*NGEN, LINE=C\n1, 11, 2, 0, 5., 0., 0., 0., 0., 1.\n'
          b'*NSET, NSET=A\n1\n*NSET, NSET=B\n11\n*NFILL, BIAS=0.8, TWO STEP, NSET=F\nA, B, 5, 100\n'
          b'*NCOPY, OLD SET=LINE, NEW SET=UP, CHANGE NUMBER=1000, SHIFT, MULTIPLE=2\n0., 1., 0.\n'
          b'0., 0., 0., 0., 0., 1., 15.\n*NCOPY, OLD SET=LINE, CHANGE NUMBER=5000, REFLECT=MIRROR\n'
          b'0., 0., 0., 1., 0., 0.\n0., 1., 0.\n*NMAP, NSET=UP, TYPE=CYLINDRICAL\n0., 0., 0., 0., 0., 1.\n'
          b'1., 0., 0.\n1., 1., 1.\n*ELEMENT, TYPE=CPS4R, ELSET=PLATE\n1, 1, 2, 1002, 1001\n'
          b'*ELEMENT, TYPE=C3D20R\n50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n1001, 1002, 1003, 1004, 1005,\n'
          b'1006, 1007, 1008, 1009, 1010\n*ELEMENT, TYPE=CONN3D2\n60, 0, 5\n'
          b'*ELGEN, ELSET=PLATE\n1, 5, 1, 1, 2, 1000, 10\n*ELCOPY, OLD SET=PLATE, NEW SET=COPY, '
          b'ELEMENT SHIFT=100, SHIFT NODES=5000, REVERSE\n*ELSET, ELSET=EVERY, GENERATE\n1, 200, 2\n'
          b'*ELSET, ELSET=LIST, UNSORTED, INTERNAL\n60, PLATE, 50\n*NSET, NSET=N, ELSET=LIST\n'
          b'*NSET, NSET=G, GENERATE\n1, 11, 5\n*STEP\n*STATIC\n*END STEP\n')

    # OpenFOAM: named files (each one's first line its name) from the sample cases, the first
    # of each seed going to the mesh directory as well; and dictionaries with includes,
    # references and binary lists that the samples lack.
    foam = os.path.join(testdata, 'openfoam')
    for case, groups in (('cavity', (['points', 'U', 'p'], ['faces'], ['owner', 'boundary', 'phi'])),
                         ('64BitFloats', (['faces', 'points', 'owner', 'neighbour'], ['points'], ['boundary', 'U', 'p']))):
        folder = os.path.join(foam, case)
        if not os.path.isdir(folder):
            continue
        for i, names in enumerate(groups):
            members = []
            for name in names:
                for sub in ('constant/polyMesh', '1', '0'):
                    path = os.path.join(folder, sub, name)
                    if os.path.isfile(path):
                        members.append(name.encode() + b'\n' + read(path))
                        break
            write(out + '/openfoam', '%s-%d.foam' % (case, i), SEPARATOR.join(members))
    header = (b'FoamFile\n{\n    version 2.0;\n    format %s;\n    class %s;\n    object %s;\n}\n')
    write(out + '/openfoam', 'dictionary.foam', SEPARATOR.join([
        b'U\n' + header % (b'ascii', b'volVectorField', b'U') +
        b'inlet (1 0 0);\n#include "values"\nboundaryField { in { type fixedValue; value uniform $inlet; } '
        b'out { value $speed; } self { v $self; } }\nlist List<scalar> 2(1 2);\n',
        b'values\nspeed 4; // comment\n/* block */ dir "$FOAM_CASE/constant";\n#include "values"\n',
        b'regionProperties\nregions ( fluid (air water) solid (wall) );\n']))
    labels = struct.pack('<3i', 0, 4, 8) + b')\n8\n(' + struct.pack('<8i', *range(8))
    write(out + '/openfoam', 'binary.foam', SEPARATOR.join([
        b'faces\n' + header % (b'binary', b'faceCompactList', b'faces') + b'3\n(' + labels + b')\n',
        b'points\n' + header % (b'binary', b'vectorField', b'points') + b'2\n(' +
        struct.pack('>6d', 0, 1, 2, 3, 4, 5) + b')\n',
        b'owner\n' + header % (b'binary', b'labelList', b'owner') + b'3\n(' + struct.pack('<3q', 1, 2, 3) + b')\n',
        b'p\n' + header % (b'binary', b'volScalarField', b'p') + b'internalField nonuniform List<scalar> 2(' +
        struct.pack('<2d', 1.5, 2.5) + b');\n']))

    # Whole generated cases: a block of three cells with patches, zones, sets, fields whose
    # boundary entries go by name, pattern, constant and table, indexed times, a moving and a
    # remeshed time and a cloud; and a decomposed binary case of two processors.
    case = foam_block(3, False, 0, [(b'inlet', b'patch', ['xmin']), (b'outlet', b'patch', ['xmax']),
                                    (b'walls', b'wall', ['ymin', 'ymax', 'zmin', 'zmax'])])
    fields = [
        b't0-p\n' + foam_field(False, b'volScalarField', b'p', 1, [1, 2, 3],
                               b'inlet { type uniformFixedValue; uniformValue constant 7; }\n'
                               b'outlet { type uniformFixedValue; uniformValue tableFile;\n'
                               b'  tableFileCoeffs { fileName "$FOAM_CASE/table"; outOfBounds clamp; } }\n'
                               b'walls { type zeroGradient; }\n'),
        b't0.5-U\n' + foam_field(False, b'volVectorField', b'U', 3, list(range(9)),
                                 b'"(inlet|outlet)" { type fixedValue; value uniform (1 0 0); }\n'
                                 b'walls { type fixedValue; value nonuniform List<vector> 12(' +
                                 b' '.join(b'(%d 0 0)' % k for k in range(12)) + b'); }\n'),
        b't0.5-sigma\n' + foam_field(False, b'volSymmTensorField', b'sigma', 6, list(range(18)), b''),
        b't0.5-time\n' + header % (b'ascii', b'dictionary', b'time') + b'index 50;\n',
        b'table\n(\n(0 1)\n(1 3)\n)\n',
        b'cellZones\n' + header % (b'ascii', b'regIOobject', b'cellZones') +
        b'1\n(\nhot\n{\n type cellZone;\n cellLabels List<label> 2(0 2);\n}\n)\n',
        b'set-cold\n' + header % (b'ascii', b'cellSet', b'cold') + b'1\n(\n1\n)\n',
        b'set-tip\n' + header % (b'ascii', b'pointSet', b'tip') + b'2\n(\n0\n7\n)\n',
        b'cloud-d\n' + header % (b'ascii', b'scalarField', b'd') + b'2\n(\n0.1\n0.2\n)\n',
        b'cloud-positions\n' + header % (b'ascii', b'Cloud<passiveParticle>', b'positions') +
        b'2\n(\n(0 0 0) 0\n(1 1 1) 0\n)\n',
    ]
    moved = foam_block(3, False, 0.5, [(b'walls', b'wall', ['xmin', 'xmax', 'ymin', 'ymax', 'zmin', 'zmax'])])
    remeshed = foam_block(2, False, 0, [(b'walls', b'wall', ['xmin', 'xmax', 'ymin', 'ymax', 'zmin', 'zmax'])])
    write(out + '/openfoam', 'block-case.foam', SEPARATOR.join(
        [name + b'\n' + text for name, text in case] + fields + [b't1-points\n' + moved[1][1]] +
        [b't2-' + name + b'\n' + text for name, text in remeshed]))
    decomposed = []
    for proc in (0, 1):
        mesh = foam_block(1, True, proc, [(b'walls', b'wall', ['ymin', 'ymax', 'zmin', 'zmax', ['xmin', 'xmax'][proc]]),
                                          (b'procBoundary%dto%d' % (proc, 1 - proc), b'processor',
                                           [['xmax', 'xmin'][proc]])])
        decomposed += [b'p%d-%s\n' % (proc, name) + text for name, text in mesh]
        decomposed.append(b'p%d-p\n' % proc + foam_field(True, b'volScalarField', b'p', 1, [proc + 1.0],
                                                         b'walls { type fixedValue; value uniform 3; }\n'))
    write(out + '/openfoam', 'decomposed.foam', SEPARATOR.join(decomposed))

    ideas = os.path.join(testdata, 'ideas')
    for name in sorted(os.listdir(ideas)) if os.path.isdir(ideas) else []:
        if name.lower().endswith('.unv'):
            write(out + '/unv', name, read(os.path.join(ideas, name)))
    write(out + '/unv', 'old-datasets.unv', unv_text())
    write(out + '/unv', 'binary-little.unv', unv_binary('<'))
    write(out + '/unv', 'binary-big.unv', unv_binary('>'))

    for magic, version in ((101491, 1), (31601, 2), (82610, 4), (32411, 5)):
        for swap in (False, True):
            write(out + '/vdm', '%d-v%d%s.vdm' % (magic, version, '-swapped' if swap else ''),
                  native(magic, version, swap, split=swap))

    # Edits of the kit tests' model (fuzz_lman): none, then one of each kind on a few
    # datasets (selector, operation, value, position).
    write(out + '/lman', 'none.edits', b'')
    write(out + '/lman', 'each.edits', b''.join(struct.pack('<HBBI', selector, op, value, position)
                                                for selector, op, value, position in
                                                ((60, 0, 0xff, 3), (80, 1, 0, 2), (100, 2, 0xfe, 0),
                                                 (120, 3, 1, 1), (140, 2, 40, 5))))

    # ANSYS result files: the samples' first records (the files themselves are larger than a
    # seed may be), generated files in both framings and byte orders, and a family of pieces.
    ansys = os.path.join(testdata, 'ansys')
    for name in sorted(os.listdir(ansys)) if os.path.isdir(ansys) else []:
        if name.lower().endswith(('.rst', '.rth')):
            write(out + '/rst', name, read(os.path.join(ansys, name))[:MAX_SEED_BYTES])
    write(out + '/rst', 'little.rst', ansys_records(ansys_seeds('<')))
    write(out + '/rst', 'big.rst', ansys_records(ansys_seeds('>'), order='>', release=b'19.2'))
    write(out + '/rst', 'bytes.rst', ansys_records(ansys_seeds('<')[:3], word_count=False))
    family = ansys_records(ansys_seeds('<'))
    write(out + '/rst', 'family.rst', SEPARATOR.join(family[k:k + 400] for k in range(0, len(family), 400)))

    write(out + '/mem', 'little.mem', mem_stream(MEM_SAMPLE, '<'))
    write(out + '/mem', 'big.mem', mem_stream(MEM_SAMPLE, '>'))
    write(out + '/mem', 'empty.mem', mem_stream([], '<'))

    # State databases: the members of a family joined, as many as the seed's size allows.
    lsdyna = os.path.join(testdata, 'lsdyna')
    for name in sorted(os.listdir(lsdyna)) if os.path.isdir(lsdyna) else []:
        family = os.path.join(lsdyna, name)
        if not os.path.isfile(os.path.join(family, 'd3plot')):
            continue
        members = [read(os.path.join(family, 'd3plot'))]
        for m in range(1, 100):
            path = os.path.join(family, 'd3plot%02d' % m)
            if not os.path.isfile(path) or len(SEPARATOR.join(members + [read(path)])) > MAX_SEED_BYTES:
                break
            members.append(read(path))
        write(out + '/d3plot', name, SEPARATOR.join(members))
    if not os.path.isdir(out + '/d3plot'):
        write(out + '/d3plot', 'empty', b'')

    # File detection: every file of the test data under its own name (the first line of a named
    # input), cut to its start, which is what the file tests read; and an empty case marker.
    for folder, _, names in sorted(os.walk(testdata)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            seed = os.path.relpath(path, testdata).replace(os.sep, '_')
            write(out + '/detect', seed, name.encode() + b'\n' + read(path)[:DETECT_SEED_BYTES])
    write(out + '/detect', 'case.foam', b'case.foam\n')

    if forge_seeds and os.path.isfile(forge_seeds):
        subprocess.run([forge_seeds, out + '/forge'], stdout=subprocess.DEVNULL)
    if not os.path.isdir(out + '/forge'):
        write(out + '/forge', 'empty.seed', b'p0_billet.don\n')

    if converter:
        work = tempfile.mkdtemp()
        try:
            # The output database through its own route, which writes with the writer API.
            sources = [(out + '/vtu/fields.vtu', 'fields.vtu'), (out + '/stl/text.stl', 'text.stl'),
                       (out + '/odb/example.odb', 'example.odb')]
            for path, name in sources:
                shutil.copy(path, os.path.join(work, name))
                target = os.path.join(work, name + '.qelm')
                subprocess.run([converter, os.path.join(work, name), '-out', target],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if os.path.isfile(target):
                    write(out + '/qelm', name + '.qelm', read(target))
        finally:
            shutil.rmtree(work)
    if not os.path.isdir(out + '/qelm'):
        write(out + '/qelm', 'empty.zip', b'PK\x05\x06' + b'\0' * 18)


main()
