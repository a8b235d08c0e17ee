#!/usr/bin/env python3
# Writes the seed inputs of the fuzz targets:
#   seeds.py TESTDATA_DIR OUT_DIR [CONVERTER [FORGE_SEEDS [RST_SEEDS]]]
# Real sample files come from TESTDATA_DIR (../shared/testdata); small generated files cover
# what the samples lack (collections, series, Pvox models); output-database fixtures come from
# the example of platform/odbapi/README.md. A target whose input holds several files gets them
# joined by the separator line of fuzz/FuzzSupport.h. With CONVERTER (a built Quendor), the
# container target gets .qelm files converted from the other seeds; with FORGE_SEEDS (built by
# fuzz/build) the forging target gets analyses written by the tests' fixture, with RST_SEEDS
# the ANSYS result file target small result files with a model written by the tests' writer.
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


def h3d_example():
    # The fixture of the example in the H3D stand-in's documentation.
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'platform', 'h3d', 'README.md')
    text = read(readme).decode('utf-8')
    found = re.search(r'### Example\s*```\n(.*?)```', text, re.S)
    return found.group(1).encode('utf-8') if found else b'QUENDOR-H3D-FIXTURE 1\n'


def h3d_seeds():
    """H3D fixtures: the documented example, every element block kind, a positional model and
    a quadratic hexahedron."""
    head = b'QUENDOR-H3D-FIXTURE 1\nmodel "M" id=1\nposition-pool "P" id=1\n'
    grid = b'positions pool=1 count=20\n' + b''.join(b'%d %d %d\n' % (k % 2, k // 2 % 2, k // 4)
                                                   for k in range(20))
    kinds = (head + grid + b'element-pool "E" id=2\n'
             b'elements pool=2 positions=1 kind=variable config=55 component=1 count=1\n2 1 1 2 3\n'
             b'elements pool=2 positions=1 kind=mixed count=2 ids=yes\n3 104 1 4 1 2 3 4 4 60 2 2 5 6\n'
             b'elements pool=2 positions=1 kind=mixed-variable count=1 ids=yes\n5 103 1 3 0 1 2 3\n'
             b'elements pool=2 positions=1 kind=list count=1 ids=yes\n9 204 1 4 1 2 3 5\n'
             b'entity-set "S" id=1\nmembers pool=2 type=element range=yes\n1 9\n'
             b'members pool=1 type=node count=2\n1 20\n')
    positional = (b'QUENDOR-H3D-FIXTURE 1\nmodel "P" id=1 positional=yes\n'
                  b'position-pool "G" id=4 count=3\n1 2 3\npositions pool=4 count=3\n0 0 0\n1 0 0\n0 1 0\n'
                  b'element-pool "T" id=5\nelements pool=5 positions=4 config=103 nodes=3 count=1\n0 1 2\n')
    hex20 = (head + grid + b'element-pool "H" id=2\nelements pool=2 positions=1 config=220 nodes=20 count=1\n' +
             b' '.join(b'%d' % k for k in range(1, 21)) + b'\n')
    model = (b'QUENDOR-H3D-FIXTURE 1\nmodel "M" id=1\nposition-pool "P" id=1\n'
             b'positions pool=1 count=4 ids=yes\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n'
             b'element-pool "S" id=2\nelements pool=2 positions=1 config=104 nodes=4 count=1 ids=yes\n7 1 2 3 4\n')
    results = (model + b'datatype "Displacement" id=1 type=2\n'
               b'datatype "Stress" id=2 type=3 location=elemental\nlayers datatype=2 pool=2 count=2 corner=yes\n'
               b'"Z1" "Z2"\ndatatype "Element Forces (1D)" id=3 type=1 location=elemental\n'
               b'subcase "S" id=1 datatypes=3\n1 2 3\nsimulation "Time = 1" index=0 subcase=1 value=1 eroded=yes\n'
               b'dataset-info simulation=0 subcase=1 datatype=1 pool=1\n'
               b'data count=2 columns=3 ids=yes\n1 1 2 3\n3 4 5 6\n'
               b'dataset-info simulation=0 subcase=1 datatype=2 pool=2 distinction=1\n'
               b'data count=1 ids=yes columns=6 rows=4 systems=yes\n7 1 0 ' + b' '.join(b'%d' % k for k in range(24)) +
               b'\ndataset-info simulation=0 subcase=1 datatype=3 pool=2\ndata count=1 ids=yes columns=4\n7 1 2 3 4\n'
               b'positions pool=1 count=1 ids=yes simulation=0 subcase=1\n2 2 0 0\n'
               b'eroded simulation=0 subcase=1 pool=2 count=1\n7\n')
    complex_ = (model + b'datatype "Element Forces (2D):Bending Moment X" id=1 type=1 location=elemental\n'
                b'subcase "H" id=4 type=2 datatypes=1\n1\nsimulation "Frequency 10" index=0 subcase=4 value=10\n'
                b'dataset-info simulation=0 subcase=4 datatype=1 pool=2\ndata count=1 ids=yes complex=yes\n7 2.5 3.0\n')
    remesh = (model + b'datatype "Displacement" id=1 type=2\nsubcase "C" id=1 datatypes=1\n1\n'
              b'simulation "Time = 1" index=0 subcase=1 value=1\n'
              b'simulation "Time = 2" index=1 subcase=1 value=2 remesh=yes\n'
              b'simulation "Time = 3" index=2 subcase=1 value=3\n'
              b'positions pool=1 count=5 ids=yes step=2 simulation=1 subcase=1\n'
              b'1 0 0 0\n2 3 0 0\n3 3 3 0\n4 0 3 0\n5 1 1 0\n'
              b'elements pool=2 positions=1 config=103 nodes=3 count=1 ids=yes step=2 simulation=1 subcase=1\n'
              b'8 1 2 5\ndataset-info simulation=2 subcase=1 datatype=1 pool=1\n'
              b'data count=1 ids=yes columns=3\n5 4 5 6\n')
    return [('example', h3d_example()), ('kinds', kinds), ('positional', positional), ('hex20', hex20),
            ('results', results), ('complex', complex_), ('remesh', remesh)]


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

# Materials of every behaviour and type (temperature tables of one and of several rows),
# sections of every kind and beam profiles of every kind, on a mesh whose elements take a
# section and a composite section.
ODB_PROPS = b'''QUENDOR-ODB-FIXTURE 1
material "STEEL"
elastic type=ISOTROPIC rows=2 temperature=yes
210000 0.3 20  200000 0.29 300
density rows=1
7.85e-9
specific-heat rows=2 temperature=yes
450 20  500 300
conductivity type=ISOTROPIC rows=1
45
material "PLY"
elastic type=ORTHOTROPIC rows=1
1 2 3 4 5 6 7 8 9
conductivity type=ORTHOTROPIC rows=1 temperature=yes
1 2 3 20
material "ANISO"
elastic type=ANISOTROPIC rows=1
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21
conductivity type=ANISOTROPIC rows=2 temperature=yes
1 2 3 4 5 6 20  6 5 4 3 2 1 100
material "ENG"
elastic type=ENGINEERING_CONSTANTS rows=1
1 2 3 0.1 0.2 0.3 4 5 6
material "ODD"
elastic type=HYPERELASTIC rows=1 width=1
1
section "SOLID" kind=HomogeneousSolid material="STEEL"
section "SHELL" kind=HomogeneousShell material="STEEL" thickness=2 int-points=3
section "NODAL" kind=HomogeneousShell material="PLY" thickness-type=NODAL_DISCRETE_FIELD
section "SKIN" kind=Membrane material="ENG" thickness=0.5
section "LAMINATE" kind=CompositeShell layers=3 symmetric=yes
0.1 3 "PLY" 0  0.2 3 "PLY" 45  0.3 3 "NONE" "ORI-1"
section "BLOCK" kind=CompositeSolid layers=2
1 1 "ANISO" 30  2 1 "STEEL" -30
section "CONNECTOR" kind=Connector
section "B-BOX" kind=Beam material="STEEL" profile="BOX" points=5
0 0  1 0  1 1  0 1  0.5 0.5
section "B-MISSING" kind=Beam profile="MISSING"
profile "BOX" kind=Box a=1 b=2 t1=0.1 t2=0.2 t3=0.3 t4=0.4
profile "UBOX" kind=Box a=1 b=2 t1=0.1 uniform-thickness=yes
profile "PIPE" kind=Pipe r=1 t=0.1
profile "ROD" kind=Circular r=1
profile "BAR" kind=Rectangular a=1 b=2
profile "HEX" kind=Hexagonal r=1 t=0.1
profile "TRAP" kind=Trapezoidal a=1 b=2 c=3
profile "I" kind=I l=0.25 h=1 b1=0.5 b2=0.6 t1=0.1 t2=0.2 t3=0.3
profile "IT" kind=I l=0.5 h=1 b1=0.5 t1=0.1 t3=0.3
profile "L" kind=L a=1 b=2 t1=0.1 t2=0.2
profile "T" kind=T b=1 h=2 l=0.5 tf=0.1 tw=0.2
profile "GEN" kind=Generalized area=1 i11=2 i12=3 i22=4 j=5 gammaO=6 gammaW=7
profile "ARB" kind=Arbitrary rows=3 0 0  1 0 0.1  1 1 0.2
profile "EMPTY" kind=Arbitrary rows=0
profile "CHANNEL" kind=Channel
section "B-PIPE" kind=Beam profile="PIPE"
section "B-ROD" kind=Beam profile="ROD"
section "B-BAR" kind=Beam profile="BAR"
section "B-HEX" kind=Beam profile="HEX"
section "B-TRAP" kind=Beam profile="TRAP"
section "B-I" kind=Beam profile="I"
section "B-IT" kind=Beam profile="IT"
section "B-L" kind=Beam profile="L"
section "B-T" kind=Beam profile="T"
section "B-GEN" kind=Beam profile="GEN"
section "B-ARB" kind=Beam profile="ARB"
section "B-EMPTY" kind=Beam profile="EMPTY"
section "B-CHANNEL" kind=Beam profile="CHANNEL"
section "B-UBOX" kind=Beam profile="UBOX"
instance "PART-1"
nodes 6
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 2 0 0
6 2 1 0
elements 2 type=S4R geometry=11 nodes=4
1 1 2 3 4
2 2 5 6 3
element-set "LEFT" 1
1
element-set "RIGHT" 1
2
section-assignment "LEFT" section="Section SHELL"
section-assignment "RIGHT" section="Section LAMINATE"
'''

# Every statement of groups of the mesh: element and node sets (internal ones too), section
# assignments of instances and of the root assembly, beam and material orientations, surfaces of
# instances and of the assembly, an analytic surface with each segment kind, generated set names
# and a datum system named like a node set.
# Steps with the results the bridge lists: a template step of several frames, joined outputs,
# a complex field, a buckling frame, and history outputs at a node, an integration point and the
# whole model (a complex one among them).
ODB_RESULTS_TAIL = b'''step "Step-2" procedure="*BUCKLE" description="Buckling"
frame description="Mode 1: EigenValue = 1.25E+01" value=1 increment=1
field "UR" type=VECTOR
location position=NODAL
block position=NODAL instance="PART-1-1" values=2 width=3
node-labels 1 2
data 0 0 1  0 0 2
frame description="Mode 2: EigenValue = 2.5E+01" value=2 increment=2
field "EV" type=VECTOR complex=yes
location position=NODAL
block position=NODAL instance="PART-1-1" values=1 width=3
node-labels 3
data 1 2 3
conjugate-data 4 5 6
history-region "Node PART-1-1.1" position=NODAL instance="PART-1-1" node=1
history-output "U2" points=3 0 0 0.5 1 1 2
history-output "UR3" points=2 conjugate=yes 0 0 1 3 0 1 1 2
history-region "Element PART-1-1.1 Int Point 1" position=INTEGRATION_POINT instance="PART-1-1" element=1 integration-point=1 section-point=2
history-output "S11" points=3 0 0 0.5 1 1 2
history-region "Assembly" position=WHOLE_MODEL
history-output "ALLKE" points=3 0 0 0.5 10 1 20
'''

ODB_FIELDS = b'''QUENDOR-ODB-FIXTURE 1
instance "A" space=TWO_D_PLANAR
nodes 4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
elements 1 type=CPS4 geometry=11 nodes=4
1 1 2 3 4
instance "REF"
nodes 1
9 0 0 0
elements 1 type=MASS geometry=1 nodes=1
1 9
assembly
nodes 1
5 5 5 0
elements 1 type=T2D2 geometry=3 nodes=2
7 5 "A" 1
node-set "OWN" 2
"" 1 5
"A" 1 2
display-body "DB1" instance="A" node1=9 node1-instance="REF"
step "Step-1" procedure="*STATIC" deformed-field="U"
frame value=1 increment=1
field "U" type=VECTOR
location position=NODAL
block position=NODAL instance="A" values=4 width=3
node-labels 1 2 3 4
data 1 0 0  2 0 0  3 0 0  4 0 0
block position=NODAL instance="REF" values=1 width=3
node-labels 9
data 1 2 0
field "CPRESS" type=SCALAR complex=yes
location position=NODAL
block position=NODAL instance="A" values=2 width=1
node-labels 1 2
data -3.4028235e38 4
conjugate-data 1 2
field "P" type=SCALAR
location position=ELEMENT_FACE
block position=ELEMENT_FACE instance="A" values=2 width=1 elements=1
element-labels 1 1
faces 12 11
data 5 6
field "STATUS" type=SCALAR
location position=WHOLE_ELEMENT
block position=WHOLE_ELEMENT instance="A" values=1 width=1 elements=1
element-labels 1
data 0
block position=WHOLE_ELEMENT instance="" values=1 width=1 elements=1
element-labels 7
data 1
field "S" type=TENSOR_2D_PLANAR
location position=CENTROID
location position=ELEMENT_NODAL
block position=CENTROID instance="A" values=1 width=4 elements=1 orientation-width=2
element-labels 1
data 1 2 3 4
orientations 0.7071067811865476 0.7071067811865476
block position=ELEMENT_NODAL instance="A" values=4 width=4 elements=1 orientation-width=4
element-labels 1 1 1 1
node-labels 4 3 2 1
data 1 2 3 4  5 6 7 8  9 10 11 12  13 14 15 16
orientations 0 0 0 1  0 0 0 1  0 0 1 0  0 0 0.6 0.8
'''

ODB_SETS = b'''QUENDOR-ODB-FIXTURE 1
database title="Sets" version="Abaqus/Standard release 2024" creation-time="Mon Dec 14 09:26:14 2026"
instance "PART-1"
nodes 6
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 2 0 0
6 2 1 0
elements 2 type=S4R geometry=11 nodes=4
1 1 2 3 4
2 2 5 6 3
element-set "LEFT" 1
1
element-set "_I1" 1 internal=yes
2
node-set "CS1" 2
1 4
section-assignment "LEFT" section="PREFIX01Steel"
section-assignment "_I1" section="PREFIX02Steel"
surface "TOP" 2
1 11 2 12
instance "PART-2"
nodes 4
1 0 0 5
2 1 0 5
3 1 1 5
4 0 1 5
elements 1 type=B31 geometry=3 nodes=2
7 1 2
elements 1 type=S4R geometry=11 nodes=4
8 1 2 3 4
element-set "BEAM" 1
7
beam-orientation "BEAM" 0 0 1
material-orientation "BEAM" axis=2 angle=90 1 2 3  1 0 0  0 1 0  0 0 1
analytic-surface "RIGID" type=REVOLUTION fillet-radius=0.1 segments=4 0 0 0  0 0 1  1 0 0
START 1 1 0
LINE 1 2 0
CIRCLE 2 3 1  2 1
PARABOLA 2 4 0  3 1
assembly
element-set "zphElemSet4" 1 "PART-1" 1 2
element-set "BOTHSETS" 2 "PART-1" 1 1 "PART-2" 1 8
section-assignment "BOTHSETS" section="Section-9"
node-set "zphNodeSet12" 1 "PART-2" 1 1
surface "BOTH" 2 "PART-1" 1 1 13 "PART-2" 2 8 14 7 101
datum-csys "CS1" 0 0 0  0 1 0  -1 0 0  0 0 1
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


def femap_neutral(version):
    """A neutral file with every block the FEMAP library reads: header, systems, nodes (one
    in a local system), elements of every kind (plate, 10-node tetrahedron, 20-node
    hexahedron, rigid, slide line, topology 14), a group, a constraint set, geometry links,
    output sets and vectors (a total translation, plate layers, a complex pair, corner values
    of an element, a two-byte title)."""
    v = float(version)
    blocks = []

    def block(bid, lines):
        blocks.append(b'   -1\n%6d\n' % bid + b''.join(l.encode('latin-1') + b'\n' for l in lines) + b'   -1\n')

    def element(eid, prop, etype, topo, slots, lists=()):
        slots = list(slots) + [0] * (20 - len(slots))
        out = ['%d,124,%d,%d,%d,1,0,0,0,0,0,0,' % (eid, prop, etype, topo),
               ','.join(map(str, slots[:10])) + ',', ','.join(map(str, slots[10:])) + ',',
               '0.,0.,0.,', '0.,0.,0.,', '0.,0.,0.,']
        flags = [1 if k < len(lists) and lists[k] else 0 for k in range(4)]
        lead = 13 if v >= 11.2 else 12
        out.append(','.join(['0'] * lead + [str(f) for f in flags]) + ',')
        for l in lists:
            out += ['%d,' % n for n in l] + ['-1,']
        return out

    def vector(sid, vid, title, comps, ent, data, direction=1):
        comps = list(comps) + [0] * (20 - len(comps))
        out = ['%d,%d,1,' % (sid, vid), title, '0.,0.,0.,', ','.join(map(str, comps[:10])) + ',',
               ','.join(map(str, comps[10:])) + ',']
        if v >= 10:
            out.append('0,0,')
        out += ['0,0,3,%d,' % ent, '0,%d,1,' % direction]
        out += ['%d,%.9gD+00,' % (i, x) for i, x in data] + ['-1,0.,']
        return out

    block(100, ['Generated <neutral>', version + ','])
    block(405, ['3,0,1,', 'cylinder', '1.,0.,0.,', '0.,0.,30.,'])
    nodes = ['%d,0,0,1,46,0,0,0,0,0,0,%g,%g,%g,0,' % (k, k % 3, (k // 3) % 3, k // 9) for k in range(1, 28)]
    nodes.append('28,3,3,1,46,0,0,0,0,0,0,2.,45.,1.,0,')
    block(403, nodes)
    e = []
    e += element(1, 1, 17, 4, [1, 2, 5, 4])
    e += element(2, 2, 25, 10, [1, 2, 4, 0, 10, 0, 0, 0, 3, 5, 6, 0, 11, 12, 13])
    e += element(3, 3, 25, 12, list(range(1, 21)))
    e += element(4, 4, 29, 13, [1, 2], [[3, 4]])
    e += element(5, 5, 33, 15, [], [[5, 6, 7, 8]])
    e += element(6, 6, 25, 14, [1, 2, 3, 4, 5])
    e += element(7, 7, 2, 0, [7, 8])
    block(404, e)
    group = ['9,0,0,', 'group'] + ['0,'] * 22 + ['17,', '1,5,1,1,', '-1,-1,-1,-1,', '-1,', '23,',
                                                  '7,', '1,', '2,', '-1,', '8,', '1,', '-1,', '-1,']
    block(408, group)
    block(506, ['1,', 'SPC', '1,0,0,1,1,1,0,0,0,0,', '2,0,0,0,0,0,1,1,1,0,', '-1,-1,-1,0,', '-1,', '-1,', '-1,',
                '-1,', '-1,'])
    block(514, ['2,5,', '1,3,', '-1,', '0,7,', '9,0,', '-1,'])
    sets = []
    for sid, atype, value in ((1, 1, 0.5), (2, 2, 12.5), (3, 4, 3.0)):
        sets += ['%d,' % sid, 'set %d' % sid, '0,%d,' % atype, '%g,' % value, '1,', 'note']
        if v >= 11:
            sets.append('0,')
        if v >= 11.2:
            sets.append('-1,')
        if v >= 11.3:
            sets.append('0,')
    block(450, sets)
    nd = [(k, 0.1 * k) for k in range(1, 29)]
    vec = []
    vec += vector(1, 1, 'Total Translation', [2, 3, 4], 7, nd)
    vec += vector(1, 2, 'T1 Translation', [2], 7, nd)
    vec += vector(1, 3, 'T2 Translation', [3], 7, nd)
    vec += vector(1, 4, 'T3 Translation', [4], 7, nd)
    vec += vector(1, 5, 'Plate Bot X Normal Stress', [5], 8, [(1, -1.0)])
    vec += vector(1, 6, 'Plate Top X Normal Stress', [6], 8, [(1, 1.0)])
    vec += vector(1, 7, 'Bar EndA Pt2 Bend Stress', [7], 8, [(7, 2.0)])
    vec += vector(1, 8, 'Solid Von Mises Stress', [9, 10, 11, 0, 12], 8, [], 2)
    for k, vid in enumerate((9, 10, 11, 12)):
        vec += vector(1, vid, 'corner', [], 8, [(2, k + 1.0), (3, k + 2.0)])
    vec += vector(2, 20000001, 'temperature', [], 7, nd)
    vec += vector(2, 30000001, 'temperature', [], 7, nd)
    vec += vector(2, 10000002, 'Temperature', [], 7, nd)
    vec += vector(2, 2, 'Temperature', [], 7, nd)
    vec += vector(3, 1, '', [], 7, nd)
    vec += vector(3, 2, '\xe4\xb8\x80 pressure', [], 8, [(1, 4.0)])
    block(451, vec)
    return b''.join(blocks)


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


def unv_props_text():
    """A text universal file of the auxiliary datasets: property tables (2437) with unset
    values, an old thickness (731), beam sections (776), a material (1710), load sets (790)
    of every listed kind, restraint sets (791), symmetry groups (2490), the analysis kind
    (2491) and thermal groups (4001, 4004), over a hexahedron, a shell and two beams."""
    def i10(*v):
        return ''.join('%10d' % x for x in v)

    def e13(*v):
        return ''.join('%13.5E' % x for x in v)

    def e25(*v):
        return ''.join('%25.16E' % x for x in v)

    def dataset(number, records):
        return ['    -1', '%6d' % number] + records + ['    -1']

    xyz = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1), (2, 0, 0)]
    nodes = []
    for k, x in enumerate(xyz):
        nodes += [i10(k + 1, 1, 1, 11), e25(*x)]
    lines = dataset(2411, nodes)
    lines += dataset(2412, [i10(1, 115, 1, 3, 7, 8), i10(1, 2, 3, 4, 5, 6, 7, 8), i10(2, 94, 5, 3, 7, 4),
                            i10(1, 2, 3, 4), i10(3, 21, 7, 0, 7, 2), i10(0, 11, 11), i10(1, 9),
                            i10(4, 21, 7, 0, 7, 2), i10(0, 12, 12), i10(2, 9)])
    lines += dataset(2437, [i10(5, 90, 2), 'Plate', i10(1, 2, 4), e13(2, 1e-35, 0, 3), i10(52, 2, 2), e13(0.25, 0.75),
                            i10(7, 21, 2), 'Beam', i10(23, 2, 1), e13(4.5), i10(57, 2, 6), e13(1, 2, 3, 4, 5),
                            e13(6), i10(1, 40, 1), 'Solid', i10(999, 1, 9), i10(*range(8)), i10(9)])
    lines += dataset(731, [i10(6, 90, 1), 'skipped', '  0.5 0.5 0.25 0.0'])
    beams = []
    for number, kind in ((11, 1), (12, 3), (13, 9)):
        beams += [i10(number, kind, 0), 'Section', ' 0.5 0.2 0 0 0 0', ' 0 0 0 0', ' 10 11 12 13 14 15',
                  ' 20 21 22 23 24 25', ' 0 0 0 0 0 0'] + ['skipped'] * 6
    lines += dataset(776, beams)
    material = ['h1', 'h2', 'h3', '%10d%-40s' % (3, '  Steel'), '         1', 'b1', '         0', '         1', 'b3',
                '         1', 'b4a', 'b4b', '         1', 'b5', 'one', '         1', 'g1', 'g2', '         1', 'm1',
                'f1', 'f2', 'f3', 'f4', 'one', i10(2), 'one']
    for name, values in (('MODULUS OF ELASTICITY', [210000]), ('ROW 2 MATERIAL PROPERTY MATRIX', [1, 2, 3, 4, 5])):
        material += [name, 'l1', 'l2', i10(0), 'l3', 'l4']
        if len(values) > 1:
            material += [i10(1), 'k1', 'k2']
        material += ['CONSTANT'] + [e25(*values[k:k + 3]) for k in range(0, len(values), 3)] + ['-----']
    material += ['after', '-----', '=====', 'last']
    lines += dataset(1710, material)

    def load(number, kind, records):
        return dataset(790, [i10(number, kind), 'Load set'] + records)

    lines += load(1, 1, [i10(1, 0) + ' 1 1 1 0 0 0', e25(1, 2, 3), e25(0, 0, 0), 'skip'])
    lines += load(1, 2, [i10(0, 1, 4, 0), e25(10), 'skip', i10(0, 1, 9, 0), e25(10), 'skip'])
    lines += load(1, 4, [i10(0, 2, 1, 0), e25(1, 2), e25(0, 0), e25(0, 0), e25(1, 0), 'skip'])
    lines += load(2, 5, [i10(0, 2, 2, 0), e25(1, 2), 'skip'])
    lines += load(2, 6, [i10(3, 0) + e25(20.5) + i10(0)])
    lines += load(2, 7, [i10(0, 2, 3, 0), e25(1, 2), e25(3, 4), 'skip'])
    lines += load(2, 9, [i10(0, 1, 2, 0), e25(1), e25(2), 'skip'])
    lines += load(2, 12, [e25(1, 2, 3), e25(0, 0, 1), e25(0, 0, 0), e25(0, 0, 0), e25(0, 0, 0)])
    lines += load(2, 14, [i10(3, 0, 0), i10(0, 0, 0, 0), e25(1, 0, 0), e25(0, 1, 0)])
    lines += load(3, 99, ['unlisted'])
    lines += dataset(791, [i10(1, 1), 'Fixed', i10(1, 0) + ' 0 0 0 0 0 0 1 0 0', e25(0, 0, 0), e25(0, 0, 0),
                           i10(2, 0) + ' 1 0 0 0 0 0 0 0 0'])
    lines += dataset(791, [i10(2, 2), 'Temperature', i10(4, 0, 2), e25(10, 20)])
    lines += dataset(2490, [i10(4), i10(0), i10(1, 2, 2), i10(1, 2)])
    lines += dataset(2491, [i10(2), 'skipped'])
    lines += dataset(4001, ['Streams', i10(1), i10(21, 1, 2, 1, 2, 3, 4, 0), i10(*[0] * 8), e13(1.5, 0, 0, 0, 0, 0),
                            e13(*[0] * 6), i10(1), i10(1, 2), i10(0)])
    lines += dataset(4004, ['Voids', i10(1), i10(31, 4, 1, 6, 0, 0, 0, 0), i10(*[0] * 8), e13(0.5, 0, 0, 0, 0, 0),
                            e13(*[0] * 6), i10(2), i10(0)])
    return ('\n'.join(lines) + '\n').encode()


def unv_props_binary(order):
    """A binary universal file of the auxiliary datasets with a binary layout: symmetry
    groups (2490), the analysis kind (2491) and thermal groups (4001, 4003), and a property
    table (2437) read as text lines, over a shell quadrilateral and triangle."""
    def i32(*values):
        return struct.pack(order + '%di' % len(values), *values)

    def f64(*values):
        return struct.pack(order + '%dd' % len(values), *values)

    def dataset(number, record):
        return i32(-1) + struct.pack(order + 'q', len(record)) + i32(number) + record

    nodes = b''.join(i32(k, 1, 1, 11) + f64(k % 2, k // 2, 0) for k in range(1, 5)) + i32(-1)
    elements = i32(1, 94, 5, 0, 7, 4, 1, 2, 4, 3, 2, 91, 5, 0, 7, 3, 1, 2, 4, -1)
    table = b'%10d%10d%10d\nPlate\n%10d%10d%10d\n  5.00000E-01\n' % (5, 90, 1, 1, 2, 1)
    zones = b'Zones'.ljust(80) + i32(1, 41, 2, 5, *[0] * 13) + f64(3.5, *[0] * 11) + i32(1, 2)
    streams = b'Streams'.ljust(80) + i32(1, 41, 1, 2, *[0] * 13) + f64(3.5, *[0] * 11) + i32(1) + i32(3, 4)
    return (b'BUN ' + i32(1, 0, 0) + dataset(2411, nodes) + dataset(2412, elements) + dataset(2437, table) +
            dataset(2490, i32(7, 0, 10, 20, 2, 1, 2, -1)) + dataset(2491, i32(3, 0)) + dataset(4003, zones) +
            dataset(4001, streams))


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


def marc_post(blocks, form, order='<'):
    """A Marc post file of blocks [(number, [record, ...])]: a record is a list of ints, floats
    and texts (str, n) on one line of six numbers at most (form 'text'), or one framed record
    (form 'records'), or words without framing (form 'stream'); texts stand one character a
    word in its first byte."""
    out = b''

    def words(record):
        w = b''
        for item in record:
            if isinstance(item, tuple):
                w += b''.join(bytes([ord(c)]) + b'   ' for c in item[0].ljust(item[1])[:item[1]])
            elif isinstance(item, float):
                w += struct.pack(order + 'f', item)
            else:
                w += struct.pack(order + 'i', item)
        return w

    def frame(w):
        return struct.pack(order + 'i', len(w)) + w + struct.pack(order + 'i', len(w)) if form == 'records' else w

    for number, records in blocks:
        if form == 'text':
            out += b'=beg=%05d (block)\n' % number
            for record in records:
                line, fields = '', 0
                for item in record:
                    if isinstance(item, tuple):
                        line += item[0].ljust(item[1])[:item[1]]
                        continue
                    if fields == 6:
                        out += (line + '\n').encode()
                        line, fields = '', 0
                    line += ('%13d' % item) if not isinstance(item, float) else ('%13.6E' % item).replace('E', 'D')
                    fields += 1
                out += (line + '\n').encode()
            continue
        head = [('=beg=%05d  ' % number, 12), ('block)', 58)]
        out += frame(words(head)[:4 * 70])
        for record in records:
            out += frame(words(record))
    return out


def marc_header(nodes, elems, npe, bodies=0, trans=0, springs=0, codes=0):
    h = [0] * 30
    h[0], h[1], h[2], h[4], h[8], h[9], h[12], h[13], h[16], h[17] = codes, nodes, elems, 8, 3, npe, trans, 13, \
        springs, bodies
    return (50200, [h])


def marc_job():
    """A job of the blocks the library reads: elements of special types, nodes, springs, node
    systems, a transformation, sets, contact bodies, element post codes and type records."""
    cube = [(0., 0., 0.), (1., 0., 0.), (1., 1., 0.), (0., 1., 0.), (0., 0., 1.), (1., 0., 1.), (1., 1., 1.),
            (0., 1., 1.), (2., 0., 0.), (3., 0., 0.)]
    nodes = []
    for k, x in enumerate(cube):
        nodes += [[k + 1], list(x)]
    return [
        (50100, [[('Fuzz job', 70)]]),
        marc_header(10, 4, 8, bodies=2, trans=1, springs=1, codes=2),
        (50600, [[11, ('stress', 24)], [691, ('angle', 24)]]),
        (50700, [[1, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8], [2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                 [3, 250, 2, 9, 10, 0, 0, 0, 0, 0, 0], [4, 97, 4, 1, 2, 3, 9, 0, 0, 0, 0]]),
        (50800, nodes),
        (50900, [[1, 9, 0, 10, 0]]),
        (51000, [[0]] * 8 + [[2000], [0]]),
        (51200, [[0., 1., 0., -1., 0., 0., 0., 0., 1.]]),
        (51301, [[2], [('SIDE', 32)], [2, 1], [9, 10], [('HEX', 32)], [1, 0], [1]]),
        (51400, [[1, 0, 1, 0], [('TOOL', 24)], [0., 0., 0., 0., 0., 0.], [1], [1],
                 [2, 1, 1, 0], [('DIE', 24)], [0., 0., 5., 0., 0., 0.], [1, 2], [1, 0, 11, 12], [11], [0., 0.],
                 [12], [1., 0.]]),
        (53800, [[1], [7, 0, 8, 0, 0, 0, 0, 0, 2, 8], [1, 2]]),
        (51600, [[('increment', 70)]]),
        (51701, [[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]]),
    ]


def marc_remesh():
    blocks = [(50100, [[('Remesh', 70)]])]
    for section in range(3):
        blocks.append(marc_header(8, 1, 8))
        blocks.append((50700, [[1, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8]]))
        blocks.append((50800, [x for n in range(1, 9) for x in ([n], [float(n), float(section), 0.])]))
        if section < 2:
            blocks.append((51701, [[1, section + 1] + [0] * 10]))
    return blocks


def marc_results():
    """A job with results: layered stress codes, a user variable and a rotation angle; two
    increments of element results, nodal displacements with rotations, a complex velocity
    and body positions."""
    cube = [(0., 0., 0.), (1., 0., 0.), (1., 1., 0.), (0., 1., 0.), (0., 0., 1.), (1., 0., 1.), (1., 1., 1.),
            (0., 1., 1.), (2., 0., 0.), (3., 0., 0.), (3., 1., 0.), (2., 1., 0.)]
    codes = [1011, 1012, 2011, 2012, 17, -2, 691, 692, 693, 694, 695, 696]
    nodes = []
    for k, x in enumerate(cube):
        nodes += [[k + 1], list(x)]
    blocks = [
        (50100, [[('Results', 70)]]),
        marc_header(12, 3, 8, bodies=1, codes=len(codes)),
        (50600, [[c, ('code', 24)] for c in codes]),
        (50700, [[1, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8], [2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                 [3, 11, 4, 9, 10, 11, 12, 0, 0, 0, 0]]),
        (50800, nodes),
        (51400, [[1, 1, 0, 0], [('TOOL', 24)], [0., 0., 0., 0., 0., 0.]]),
    ]
    for inc in range(2):
        blocks += [(51600, [[('increment', 70)]]),
                   (51701, [[0, inc, 0, 101, 3, 0, 4 * inc, 0, 0, 0, 0, 0]]),
                   (51800, [[0.5 + inc, 0.25, 1., 0., 0., 0.]]),
                   (52200, [[float(k) for k in range(36)]]),
                   (52300, [[float(100 * e + 10 * r + c) for c in range(len(codes))]
                            for e in range(3) for r in range(8)])]
        nodal = [[3, 0]]
        for code, kind in ((1, 0), (2, 0), (28, 4)):
            nodal += [[('quantity', 48)], [code, 0, 0, 3, 0, kind, -1, 0, 0, 0, 0, 0]]
            nodal += [[float(n + code), 0.5, -1.] for n in range(12 * (2 if kind else 1))]
        blocks.append((52400, nodal))
    return blocks


def marc_split():
    master = [(50100, [[('Split', 70)]]), marc_header(0, 0, 8), (50500, [[2, 0]])]

    def part(first):
        return [(50100, [[('Part', 70)]]), marc_header(8, 1, 8),
                (50700, [[first, 7, 8] + list(range(first, first + 8))]),
                (50800, [x for n in range(first, first + 8) for x in ([n], [float(n), 0., 0.])])]
    return SEPARATOR.join(marc_post(b, 'records') for b in (master, part(1), part(5)))


def fluent_block(nx, ny, nz, encoding, order='<', mixed=None, trees=False, data=False):
    """A Fluent case of a hexahedral block: nodes, one cell zone (mixed with the types when
    given), interior and wall faces of four nodes and the zones' sections, with a face tree and
    a face pair when asked, and data-field sections of its cells and faces when asked;
    encoding 0 text, 2 binary with 4-byte reals, 3 with 8-byte reals, in the byte order."""
    def node(i, j, k):
        return 1 + i + (nx + 1) * (j + (ny + 1) * k)

    def cell(i, j, k):
        return 1 + i + nx * (j + ny * k)

    size = (nx, ny, nz)
    interior, boundary = [], []
    for axis in range(3):
        a, b = (axis + 1) % 3, (axis + 2) % 3
        for s in range(size[axis] + 1):
            for v in range(size[b]):
                for u in range(size[a]):
                    def at(du, dv):
                        ijk = [0, 0, 0]
                        ijk[axis], ijk[a], ijk[b] = s, u + du, v + dv
                        return node(*ijk)

                    def cell_at(t):
                        ijk = [0, 0, 0]
                        ijk[axis], ijk[a], ijk[b] = t, u, v
                        return cell(*ijk)
                    quad = [at(0, 0), at(1, 0), at(1, 1), at(0, 1)]
                    if s == size[axis]:
                        boundary.append((quad[::-1], cell_at(s - 1), 0))
                    elif s == 0:
                        boundary.append((quad, cell_at(0), 0))
                    else:
                        interior.append((quad, cell_at(s), cell_at(s - 1)))
    cells = nx * ny * nz
    nodes = (nx + 1) * (ny + 1) * (nz + 1)

    def index(kind):
        return str(kind if encoding == 0 else encoding * 1000 + kind).encode()

    def end(kind):
        return b'))\n' if encoding == 0 else b')\nEnd of Binary Section   ' + index(kind) + b')\n'

    def words(values):
        if encoding == 0:
            return (' '.join('%x' % v for v in values) + '\n').encode()
        return struct.pack(order + '%di' % len(values), *values)

    out = b'(0 "fluent23.2.0 seed")\n(4 (60 %d 0 1 2 4 4 4 8 4 8 4))\n(2 3)\n' % (1 if order == '>' else 0)
    out += b'(10 (0 1 %x 0 3))\n(12 (0 1 %x 0))\n(13 (0 1 %x 0))\n' % (nodes, cells, len(interior) + len(boundary))
    celltype = 0 if mixed else 4
    out += b'(' + index(12) + b' (1 1 %x 1 %x)' % (cells, celltype)
    if mixed:
        out += b' (\n' if encoding == 0 else b'\n('
        out += words(mixed) + end(12)
    else:
        out += b')\n' if encoding == 0 else b'\nEnd of Binary Section   ' + index(12) + b')\n'
    first = 1
    for zone, bc, faces in ((2, 2, interior), (3, 3, boundary)):
        if not faces:
            continue
        out += b'(' + index(13) + b' (%x %x %x %x 4)' % (zone, first, first + len(faces) - 1, bc)
        out += b' (\n' if encoding == 0 else b'\n('
        for quad, c0, c1 in faces:
            out += words(quad + [c0, c1])
        out += end(13)
        first += len(faces)
    out += b'(' + index(10) + b' (4 1 %x 1 3)' % nodes + (b' (\n' if encoding == 0 else b'\n(')
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                if encoding == 0:
                    out += b'%g %g %g\n' % (i, j, k)
                else:
                    out += struct.pack(order + ('3f' if encoding == 2 else '3d'), i, j, k)
    out += end(10)
    out += (b'(37 (\n(time-step 3)\n(case-file-units "cgs")\n(delta-time-sampled 0.5)\n'
            b'(materials ((air fluid (density (constant . 1.2)) (viscosity (polynomial 1) (constant . 2e-5)))))\n'
            b'(domains (((1 phase-1 phase-1) (children))))\n))\n'
            b'(39 (1 fluid block 1)(\n (material . air)\n (fixes (k (constant . 1.5)))\n))\n'
            b'(39 (3 velocity-inlet inlet 1)(\n (vmag (profile "" "") (constant . 40))\n (t . 300)\n))\n'
            b'(45 (2 interior inside)())\n')
    if trees:
        out += b'(59 (1 1 0 0)(\n1 2))\n(62 (1 1 1)(\n1 2))\n'
    if data:
        out += fluent_data(cells, len(interior), len(boundary), encoding, order)
    return out


def fluent_data(cells, interior, boundary, encoding, order='<'):
    """Data-field sections of a block (cell zone 1, interior faces zone 2, walls zone 3): the
    fields of every read kind (single values, values of an entity together, components of
    vectors and tensors, species of one or all sections), one the table does not know (named by
    its comment), a phase's, the walls' and the interior's."""
    def index():
        return b'300' if encoding == 0 else b'%d300' % encoding

    def section(field, zone, size, first, last, phase=1):
        text = b'(0 "SV_%d, domain 1, zone %d:")\n' % (field, zone)
        text += b'(' + index() + b' (%d %d %d 0 %d %d %d)\n(' % (field, zone, size, phase, first, last)
        values = [0.5 * (i + 1) + field for i in range((last - first + 1) * size)]
        if encoding == 0:
            text += (' '.join('%g' % v for v in values) + '\n').encode() + b'))\n'
        else:
            text += struct.pack(order + '%d%s' % (len(values), 'f' if encoding == 2 else 'd'), *values)
            text += b')\nEnd of Binary Section   ' + index() + b')\n'
        return text

    out = b'(0 "Data:")\n'
    walls = (interior + 1, interior + boundary)
    for field, size in ((1, 1), (111, 1), (112, 1), (113, 1), (205, 1), (200, 2), (4242, 3), (400, 1), (19, 2)):
        out += section(field, 1, size, 1, cells)
    for field in range(128, 134):
        out += section(field, 1, 1, 1, cells)
    out += section(1, 1, 1, 1, cells, 2)
    for field, size in ((1, 1), (19, 3), (111, 1), (112, 1)):
        if interior:
            out += section(field, 2, size, 1, interior)
        out += section(field, 3, size, walls[0], walls[1])
    return out


def unv_results_text():
    """A text universal file with results of every kind: a hexahedron and a tetrahedron, then
    55 (complex), 56, 57 and 2414 at nodes (of a subset), on elements (in sections), at
    element nodes, at element points, of a thermal file, with scalar labels and in double
    precision."""
    def i10(*v):
        return ''.join('%10d' % x for x in v)

    def e13(*v):
        return ''.join('%13.5E' % x for x in v)

    lines = ['    -1', '  2411']
    for k in range(12):
        lines += [i10(k + 1, 1, 1, 11), '%25.16E%25.16E%25.16E' % (k % 2, (k // 2) % 2, k // 4)]
    lines += ['    -1', '    -1', '  2412', i10(1, 115, 1, 1, 7, 8), i10(1, 2, 4, 3, 5, 6, 8, 7),
              i10(2, 111, 1, 1, 7, 4), i10(9, 11, 10, 12), '    -1']

    def h55(analysis, ctype, dtype, values):
        return ['Id 1', 'Id 2', 'Id 3', 'NONE', 'Id 5', i10(1, analysis, 2, ctype, dtype, values),
                i10(2, 6, 3, 1), e13(100.0, 1, 0, 0, 0, 0)]

    def h2414(label, name, location, analysis, char, rtype, dtype, values, id2='NONE', id3='NONE', id5='NONE'):
        return [i10(label), name, i10(location), 'Id 1', id2, id3, 'NONE', id5,
                i10(1, analysis, char, rtype, dtype, values), i10(0, 0, 1, 0, 1, 2, 3, 4), i10(0, 0),
                e13(0.5, 10.0, 2, 3, 4, 5), e13(0, 0, 0, 0, 6, 7)]

    def dataset(number, head, records):
        return ['    -1', '%6d' % number] + head + records + ['    -1']

    lines += dataset(55, h55(5, 8, 5, 3), [i10(1), e13(1, -1, 2, -2, 3, -3), i10(7), e13(4, -4, 5, -5, 6, -6)])
    lines += dataset(56, h55(1, 2, 2, 6), [i10(1, 6), e13(1, 2, 3, 4, 5, 6), i10(2, 6), e13(6, 5, 4, 3, 2, 1)])
    lines += dataset(57, h55(1, 5, 2, 1), [i10(2, 1, 4, 1), e13(1), e13(2), e13(3), e13(4), i10(1, 2, 8, 1), e13(9)])
    lines += dataset(2414, h2414(1, 'Half', 1, 1, 1, 5, 2, 1), [x for k in (3, 1, 5) for x in (i10(k), e13(k))])
    lines += dataset(2414, h2414(2, 'Stress', 2, 2, 4, 2, 2, 6), [i10(1, 12), e13(*range(6)), e13(*range(6)),
                                                                   i10(2, 6), e13(*range(6))])
    lines += dataset(2414, h2414(3, 'Nodal', 3, 4, 1, 5, 2, 1), [i10(2, 1, 4, 2), e13(1, 2), e13(3, 4), e13(5, 6),
                                                                  e13(7, 8)])
    lines += dataset(2414, h2414(4, 'Points', 7, 9, 1, 5, 1, 1), [i10(1, 1, 1, 1), '%13d' % 5,
                                                                  i10(1, 2, 3, 1), '%13d' % 6])
    lines += dataset(2414, h2414(5, 'PRESSURE +VE', 1, 4, 1, 94, 2, 1, id2='NX Thermal'),
                     [i10(2), e13(1.5)])
    lines += dataset(2414, h2414(6, 'Plies', 2, 17, 1, 94, 6, 2, id3='SCALARLABEL A:B',
                                 id5='NX_UNV_DATASET_QUALIFIER TOP BEAM'),
                     [i10(1, 2), '%25.16E%25.16E%25.16E%25.16E' % (1, 2, 3, 4)])
    return ('\n'.join(lines) + '\n').encode()


def unv_results_binary(order):
    """A binary universal file with 2414 results at nodes, on elements, at element nodes and at
    element points (values as 4-byte reals)."""
    def i32(*values):
        return struct.pack(order + '%di' % len(values), *values)

    def f32(*values):
        return struct.pack(order + '%df' % len(values), *values)

    def text(t):
        return t.encode().ljust(80, b' ')

    def dataset(number, record):
        return i32(-1) + struct.pack(order + 'q', len(record)) + i32(number) + record

    def header(label, location, char, rtype, values):
        return (i32(label) + text('Result %d' % label) + i32(location) + b''.join(text('NONE') for _ in range(5)) +
                i32(1, 2, char, rtype, 2, values) + i32(0, 0, 1, 0, 0, label, 0, 0, 0, 0) + f32(0, 1.5, *[0] * 10))

    nodes = b''
    for k in range(8):
        nodes += i32(k + 1, 1, 1, 11) + struct.pack(order + '3d', k % 2, (k // 2) % 2, k // 4)
    out = b'BUN ' + i32(1, 0, 0) + dataset(2411, nodes + i32(-1))
    out += dataset(2412, i32(1, 115, 1, 1, 7, 8, 1, 2, 4, 3, 5, 6, 8, 7) + i32(-1))
    out += dataset(2414, header(1, 1, 2, 8, 3) + i32(1) + f32(1, 2, 3) + i32(8) + f32(4, 5, 6) + i32(-1))
    out += dataset(2414, header(2, 2, 1, 5, 1) + i32(1, 2) + f32(7, 8) + i32(-1))
    out += dataset(2414, header(3, 3, 1, 5, 1) + i32(1, 2, 8, 1) + f32(9) + i32(-1))
    out += dataset(2414, header(4, 7, 1, 5, 1) + i32(1, 1, 1, 1) + f32(10) + i32(1, 2, 3, 1) + f32(11) + i32(-1))
    return out
def d3plot_words(control, blocks, order='<'):
    # A state database of 4-byte words: a title, the control words (a dict by number, word 15
    # the version 960.0), then the blocks, each a list of ('i', value) or ('r', value).
    words = [b'generated database'.ljust(40)]
    for k in range(11, 65):
        words.append(struct.pack(order + 'f', 960.0) if k == 15 else struct.pack(order + 'i', control.get(k, 0)))
    for kind, value in blocks:
        words.append(struct.pack(order + kind, value))
    return b''.join(words)


def d3plot_force_family():
    # Three beams with user ids (nodes 11 to 14, beams 101 to 103), two states, and the
    # spot-weld and contact force files beside them.
    control = {12: 1, 16: 4, 17: 4, 18: 6, 21: 1, 29: 3, 30: 1, 31: 6, 40: 17, 44: 999, 45: 999, 46: 999, 47: 999}
    blocks = []
    for k in range(4):
        blocks += [('f', float(k)), ('f', 0.0), ('f', 0.0)]
    for k in range(1, 4):
        blocks += [('i', v) for v in (k, k + 1, k + 1, 0, 0, 1)]
    blocks += [('i', v) for v in (4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13, 14, 101, 102, 103)]
    for t in (0.1, 0.2):
        blocks.append(('f', t))
        for k in range(4):
            blocks += [('f', k + t), ('f', 0.0), ('f', 0.0)]
        blocks += [('f', t * (k % 6 + 1)) for k in range(18)]
    blocks.append(('f', -999999.0))

    def weld(w, k, element):
        line = [' '] * 110
        for column, text in ((12, '%12.5E' % (10 * k + w)), (25, '%12.5E' % (20 * k + w)), (38, '%12.5E' % (0.1 * k)),
                             (87, '%5d' % element), (93, '%12.5E' % (30 * k + w))):
            line[column:column + len(text)] = text
        return ''.join(line) + '\n'
    swforc = ' ls-dyna\n\n spotweld forces\n'
    for k in (1, 2, 3):
        swforc += ' output\n' + weld(1, k, 103) + weld(2, k, 101) + '\n'
    ncforc = ' n o d a l   c o n t a c t   f o r c e s\n\n'
    for g, t in ((1, 0.1), (2, 0.15), (3, 0.2), (4, 0.3)):
        for interface in (1, 2):
            ncforc += ' forces (t=%12.5E) for interface %4d\n\n  node  x-force\n  x-coor\n' % (t, interface)
            for node in ((12, 99, 11) if interface == 1 else (14,)):
                ncforc += '%9d %13.6E %13.6E %13.6E %13.6E\n       0.5 0.5 0.5\n' % (node, g, g + 1, g + 2, g + 3)
            ncforc += '\n'
    return [d3plot_words(control, blocks), b'swforc\n' + swforc.encode(), b'ncforc\n' + ncforc.encode()]


def d3plot_time_history(order='<'):
    # A time-history database: nodes 1 to 8, one solid, thick shell, beam and shell, node
    # ranges (1, 3) and (7, 7), one range of each element class, shells of two points with
    # stresses, plastic strain, thickness and strains; three states, the last after an end
    # marker in the next member.
    control = {12: 1, 16: 4, 17: 8, 18: 6, 19: 1, 20: 1, 21: 1, 22: 1, 24: 1, 25: 1, 28: 13, 29: 1, 31: 6, 32: 1,
               34: 30, 35: 6, 37: 2, 41: 1, 43: 26, 44: 1000, 45: 1000, 46: 999, 47: 1000,
               26: 2, 27: 4, 61: 1, 62: 1, 63: 1, 64: 1}
    blocks = [('i', v) for v in (1, 3, 7, 7, 1, 1, 1, 1, 1, 1, 1, 1)]
    for n in range(1, 9):
        blocks += [('f', float(n)), ('f', 0.0), ('f', 0.0)]
    hexa = (1, 2, 4, 3, 5, 6, 8, 7)
    blocks += [('i', v) for v in hexa + (1,)]           # solid
    blocks += [('i', v) for v in hexa + (1,)]           # thick shell
    blocks += [('i', v) for v in (1, 2, 2, 0, 0, 1)]    # beam
    blocks += [('i', v) for v in (1, 2, 3, 3, 1)]       # shell
    members = []
    for state in (1, 2, 3):
        if state == 3:
            blocks.append(('f', -999999.0))
            members.append(d3plot_words(control, blocks, order))
            blocks, control = [], None
        blocks += [('f', 0.5 * state), ('f', 1.0)]
        blocks.append(('f', 0.0))
        blocks += [('f', 100.0 * state + w) for w in range(4 * 7)]          # nodes: 3 + 1 + 3 words
        blocks.append(('f', 0.0))
        record = lambda n: [('i', v) for v in n] + [('f', 10.0 * state + v) for v in range(6 * len(n))]
        blocks += record(hexa) + [('f', 1000.0 * state + j) for j in range(13)]
        blocks.append(('f', 0.0))
        blocks += record(hexa)
        blocks.append(('f', 0.0))
        blocks += record((1, 2, 3, 3))
        blocks += [('f', 2000.0 * state + j) for j in range(26)]
        blocks.append(('f', 0.0))
        blocks += [('f', 3000.0 * state + j) for j in range(6)]
        blocks += [('f', 4000.0 * state + j) for j in range(30)]
    blocks.append(('f', -999999.0))
    members.append(b''.join(struct.pack(order + kind, value) for kind, value in blocks))
    return members


# Programs of the CGNS target (fuzz/fuzz_cgns.cpp), which writes a CGNS file through the CGNS
# library and reads it back with the kit: an options byte, then operations and their bytes.
CGNS_TYPES = ['NODE', 'BAR_2', 'BAR_3', 'TRI_3', 'TRI_6', 'QUAD_4', 'QUAD_8', 'QUAD_9', 'TETRA_4', 'TETRA_10',
              'PYRA_5', 'PYRA_13', 'PYRA_14', 'PENTA_6', 'PENTA_15', 'PENTA_18', 'HEXA_8', 'HEXA_20', 'HEXA_27',
              'BAR_4', 'TRI_9', 'HEXA_64']


class CgnsProgram:
    def __init__(self, options=0):
        self.out = bytearray([options])
        self.sections = 0

    def op(self, code, *values):
        self.out.append(code)
        self.out.extend(v & 0xFF for v in values)

    def base(self, celldim=3, physdim=3):
        self.op(0, celldim - 1, physdim - celldim)

    def structured(self, *sizes):
        self.op(1, *([v - 1 for v in sizes] + [1] * len(sizes)))

    def unstructured(self, vertices, cells):
        self.op(2, vertices - 1, cells)

    def coords(self, kind, vertices, single=0, values=None):
        # kind 0 X Y Z, 1 X Y, 2 R Theta Z, 3 R Theta Phi, 4 X R Theta, 5 X Phi
        names = [3, 2, 3, 3, 3, 2][kind]
        self.op(3, kind, single, *(values or [0] * (names * vertices)))

    def _unique(self, numbered):
        # Sections after the first take a byte: 1 numbers their name (names differ in a zone).
        self.sections += 1
        return [numbered] if self.sections > 1 else []

    def section(self, etype, start, count, nodes, nbndry=0, name=0, numbered=1):
        self.op(4, CGNS_TYPES.index(etype), start - 1, count - 1, nbndry, name, *nodes)
        self.out.extend(self._unique(numbered))

    def poly(self, kind, start, elements, nbndry=0, name=0, numbered=0):
        body = []
        for e in elements:
            if kind == 0:
                body += [CGNS_TYPES.index(e[0])] + list(e[1:])
            else:
                body += [len(e) - 1] + list(e)
        self.op(5, kind, start - 1, len(elements) - 1, nbndry, name, *body)
        self.out.extend(self._unique(numbered))

    def one_to_one(self, zone, donor, rng, donor_rng, transform=(1, 2, 3)):
        self.op(6, zone, donor, *([v - 1 for v in rng] + [v - 1 for v in donor_rng] + [t + 3 for t in transform]))

    def periodic(self, zone, translation):
        self.op(7, zone, 0, 0, 0, 0, 0, 0, *[2 * t for t in translation])


def cgns_seeds():
    seeds = {}
    # Two structured blocks sharing a face, one of them with a periodic interface to itself,
    # a hole, iteration data, descriptive data and settings.
    p = CgnsProgram()
    p.base()
    p.structured(3, 2, 2)
    p.coords(0, 12)
    p.structured(3, 2, 2)
    p.coords(0, 12)
    p.one_to_one(0, 1, (3, 1, 1, 3, 2, 2), (1, 1, 1, 1, 2, 2))
    p.one_to_one(0, 0, (1, 1, 1, 1, 2, 2), (3, 1, 1, 3, 2, 2))
    p.periodic(0, (2, 0, 0))
    p.op(9, 1, 0, 0, 0, 2, 1, 1)
    p.op(11, 1, 1, 0)
    p.op(12, 1, 2, 0, 2, 0, 3)
    p.op(13, 2, 4, 2, 2, 3, 2, 5, 17)
    p.op(14, 1, 0, 0, 0, 1)
    seeds['blocks'] = bytes(p.out)
    # The same with the interfaces kept, in double precision, as HDF5.
    seeds['blocks-kept'] = bytes([1 | 2 | 8]) + seeds['blocks'][1:]
    # An unstructured zone: a mixed section, a boundary section, cylindrical coordinates.
    p = CgnsProgram()
    p.base()
    p.unstructured(12, 2)
    p.coords(2, 12, 1, [i % 5 for i in range(36)])
    p.poly(0, 1, [('HEXA_8', 1, 2, 5, 4, 7, 8, 11, 10), ('TETRA_4', 2, 3, 6, 9), ('BAR_3', 1, 3, 2)])
    p.section('QUAD_4', 4, 2, [1, 4, 10, 7, 3, 9, 12, 6], nbndry=2, name=2)
    seeds['mixed'] = bytes(p.out)
    # Two cubes as polyhedra of polygon faces, in a part of three sections.
    p = CgnsProgram(1)
    p.base()
    p.unstructured(12, 2)
    p.coords(0, 12, 0, [(i % 3) * 4 if c == 0 else (v // 3 % 2) * 4 if c == 1 else (v // 6) * 4
                        for c in range(3) for v in range(12) for i in [v]])
    v = lambda i, j, k: 1 + i + 3 * j + 6 * k
    faces = [(v(0, 0, 0), v(0, 0, 1), v(0, 1, 1), v(0, 1, 0)), (v(2, 0, 0), v(2, 1, 0), v(2, 1, 1), v(2, 0, 1)),
             (v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1)), (v(0, 0, 0), v(1, 0, 0), v(1, 0, 1), v(0, 0, 1)),
             (v(0, 1, 0), v(0, 1, 1), v(1, 1, 1), v(1, 1, 0)), (v(0, 0, 0), v(0, 1, 0), v(1, 1, 0), v(1, 0, 0)),
             (v(0, 0, 1), v(1, 0, 1), v(1, 1, 1), v(0, 1, 1)), (v(1, 0, 0), v(2, 0, 0), v(2, 0, 1), v(1, 0, 1)),
             (v(1, 1, 0), v(1, 1, 1), v(2, 1, 1), v(2, 1, 0)), (v(1, 0, 0), v(1, 1, 0), v(2, 1, 0), v(2, 0, 0)),
             (v(1, 0, 1), v(2, 0, 1), v(2, 1, 1), v(1, 1, 1))]
    p.section('NODE', 1, 1, [1], name=1)
    p.poly(1, 2, faces[:6], nbndry=1, name=4)
    p.poly(1, 8, faces[6:], name=4, numbered=1)
    p.poly(2, 13, [(2, 4, 5, 6, 7, 8), (3, -4, 9, 10, 11, 12)], name=5)
    seeds['polyhedra'] = bytes(p.out)
    # Boundary conditions of a block: an inflow at vertices, a far field at I face centres, a
    # wall of a family and a condition whose Dirichlet data set holds a scalar.
    p = CgnsProgram()
    p.base()
    p.structured(3, 3, 3)
    p.coords(0, 27)
    p.op(10, 9)
    p.op(17, 9, 1, 0, 2, 0, 0, 0, 0, 0, 0, 2, 2)
    p.op(17, 7, 1, 3, 2, 0, 0, 0, 0, 0, 0, 1, 1)
    p.op(17, 7, 0, 0, 2, 1, 0, 2, 0, 0, 1, 0, 3, 5)
    seeds['boundary'] = bytes(p.out)
    # Several bases: the first without zones, two planar ones.
    p = CgnsProgram(4)
    p.base()
    p.base(2, 2)
    p.structured(3, 2)
    p.coords(1, 6)
    p.op(13, 0, 0, 0, 0, 0, 0, 0, 0)
    p.base(2, 3)
    p.unstructured(4, 1)
    p.coords(3, 4, 0, list(range(12)))
    p.section('QUAD_4', 1, 1, [1, 2, 3, 4])
    seeds['bases'] = bytes(p.out)
    # Flow solutions: two zones with vertex solutions of a scalar and a vector, a cell-centred
    # solution with rind planes, iteration data with pointers to the solutions and grids, and a
    # moving grid's further coordinates.
    p = CgnsProgram(4)
    p.base()
    p.structured(3, 2, 2)
    p.coords(0, 12)
    p.op(15, 1, 0, 0, 3, 0, 1, 2, 3, 1)
    p.op(15, 2, 0, 0, 1, 0, 0, 0, 0, 1)
    p.op(15, 0, 1, 1, 3, 7, 8, 15, 0, 1)
    p.structured(3, 2, 2)
    p.coords(0, 12)
    p.op(15, 1, 0, 2, 2, 3, 4, 5, 0, 1)
    p.op(16, 1, 1)
    p.op(11, 1, 1, 1)
    p.op(11, 1, 1, 0)
    seeds['solutions'] = bytes(p.out)
    # Files of CGNS 4.4 (option 16), read through links: the unstructured zone as HDF5, the
    # solutions and the blocks as ADF.
    seeds['version4-mixed'] = bytes([16 | 8]) + seeds['mixed'][1:]
    seeds['version4-solutions'] = bytes([16 | 4]) + seeds['solutions'][1:]
    seeds['version4-blocks'] = bytes([16 | 8 | 2]) + seeds['blocks'][1:]
    return seeds


ENSIGHT_SEED_BYTES = 4096
# A sample case whose files hold no more than this is taken whole (geometry and variables).
ENSIGHT_WHOLE_CASE_BYTES = 65536

# An EnSight case with every section and line kind.
ENSIGHT_CASE = b"""# generated
FORMAT
type: ensight gold
GEOMETRY
model: 1 1 model.geo*** change_coords_only
measured: 1 part.mea**
rigid_body: body.erb
VARIABLE
scalar per node: 1 "static pressure" p.***
vector per element: 1 1 velocity v.***
tensor symm per node: stress s.ten
tensor nsym per element: 2 a a.ten
complex scalar per element: 2 cs re.*** im.*** UNDEFINED
complex vector per measured node: 1 cv re im 2.5e3
scalar per measured node: mass m.***
TIME
time set: 1 run
number of steps: 3
filename start number: 1
filename increment: 1
time values: 0.0 0.5
 1.0
time set: 2
number of steps: 2
filename numbers: 3 5
time values file: times.txt
FILE
file set: 1
filename index: 1
number of steps: 2
filename index: 2
number of steps: 1
"""


def ensight_geometry(order, fortran):
    """The start of a binary EnSight Gold geometry file: header texts, a part, coordinates."""
    def text(t):
        t = t.ljust(80, b' ')
        return struct.pack(order + 'i', 80) + t + struct.pack(order + 'i', 80) if fortran else t

    def words(code, *values):
        body = struct.pack(order + '%d%s' % (len(values), code), *values)
        return struct.pack(order + 'i', len(body)) + body + struct.pack(order + 'i', len(body)) if fortran else body

    out = text(b'Fortran Binary' if fortran else b'C Binary') + text(b'description 1') + text(b'description 2')
    out += text(b'node id given') + text(b'element id given') + text(b'extents') + words('f', 0, 1, 0, 1, 0, 1)
    out += text(b'part') + words('i', 1) + text(b'a part') + text(b'coordinates') + words('i', 4)
    out += words('i', 10, 20, 30, 40) + words('f', 0, 1, 1, 0) + words('f', 0, 0, 1, 1) + words('f', 0, 0, 0, 0)
    out += text(b'quad4') + words('i', 1) + words('i', 7) + words('i', 1, 2, 3, 4)
    return out


def op2_file(blocks, ws=4, order='<', label=b'XXXXXXXX', version=None, labelled=True):
    """An OUTPUT2 file: (name, records) blocks, each record a list of pieces of integer words
    (or 4-byte texts), written in words of ws bytes in the given byte order."""
    out = bytearray()

    def word(w):
        if isinstance(w, bytes):
            return w[:4].ljust(4) + (b'    ' if ws == 8 else b'')
        return struct.pack(order + ('i' if ws == 4 else 'q'), w)

    def record(words):
        data = b''.join(word(w) for w in words)
        out.extend(struct.pack(order + 'i', len(data)) + data + struct.pack(order + 'i', len(data)))

    def key(k):
        record([k])

    def name(text):
        text = (text.encode() if isinstance(text, str) else text).ljust(8)
        return [text[:4], text[4:8]]

    if labelled:
        key(3); record([14, 12, 26])
        key(7); record([b'NAST', b'RAN ', b'FORT', b' TAP', b'E ID', b' COD', b'E - '])
        key(2); record(name(label))
        if version:
            key(3); record(version)
        key(-1); key(0)
    for block, records in blocks:
        key(2); record(name(block)); key(-1)
        key(7); record([101, 1, 2, 3, 4, 5, 6])
        key(-2); key(1); record([0])
        header = name(block) + [7, 0]
        key(len(header)); record(header); key(-3)
        number = -4
        for pieces in records:
            key(1); record([0])
            for piece in pieces:
                key(len(piece)); record(piece)
            key(number)
            number -= 1
        key(1); record([0]); key(0)
    key(0)
    return bytes(out)


def xdb_file(entities, ws=4, order='<', pagesize=64):
    """An XDB page file: page 1 the header, each entity's data pages (4-word page headers,
    records crossing pages), then the directory pages. An entity is (name, records) with
    records lists of ints and floats, or (name, records, type) for another stream type."""
    pages = []

    def new_page():
        pages.append([0] * pagesize)
        return len(pages)

    new_page()
    first_pages = []
    for entity in entities:
        name, records = entity[0], entity[1]
        stype = entity[2] if len(entity) > 2 else 1
        reclen = max(len(r) for r in records) if records else 1
        page = new_page()
        first_pages.append((page, reclen))
        at, starts = 4, 0

        def close(p, starts):
            pages[p - 1][3] = reclen if stype == 2 else starts

        for record in records:
            for k in range(reclen):
                if at == pagesize:
                    close(page, starts)
                    nxt = new_page()
                    pages[page - 1][1] = nxt
                    page, at, starts = nxt, 4, 0
                if k == 0:
                    starts += 1
                pages[page - 1][at] = record[k] if k < len(record) else 0
                at += 1
        close(page, starts)
    per_page = (pagesize - 4) // 24
    first_dir, page, count = 0, 0, 0
    for entity, (data, reclen) in zip(entities, first_pages):
        if page == 0 or count == per_page:
            nxt = new_page()
            if page == 0:
                first_dir = nxt
            else:
                pages[page - 1][1] = nxt
            page, count = nxt, 0
        at = 4 + 24 * count
        name = entity[0].encode().ljust(8)
        words = pages[page - 1]
        words[at] = ('name', name[:4])
        words[at + 1] = ('name', name[4:8])
        words[at + 13] = entity[2] if len(entity) > 2 else 1
        words[at + 14] = data
        words[at + 15] = data
        words[at + 16] = reclen
        words[at + 17] = 1
        count += 1
        words[3] = count
    pages[0][0] = pagesize
    if ws == 4:
        pages[0][1] = 16777215
    pages[0][8] = first_dir
    pages[0][13] = 20121
    out = bytearray()
    for words in pages:
        for w in words:
            if isinstance(w, tuple):
                out += w[1] + (b'    ' if ws == 8 else b'') if order == '<' or ws == 4 else \
                    (b'    ' + w[1][::-1])
            elif isinstance(w, float):
                out += struct.pack(order + ('f' if ws == 4 else 'd'), w)
            else:
                out += struct.pack(order + ('i' if ws == 4 else 'q'), w)
    return bytes(out)


def xdb_seeds():
    bar = [[1, 1, 1, 4, 43.3, -25.0, 0.0] + [-1] * 8, [2, 1, 2, 4, -43.3, -25.0, 0.0] + [-1] * 8,
           [3, 1, 3, 4, 0, 4, 0] + [-1] * 8]
    grids = [[k, k, float(k), 250.0, 0.0, 0, 0, 123456 if k < 4 else 0] for k in range(1, 5)]
    model = [('EQEXING', [[-1, 4], [0, 10]] + [[k, 10 * k + 1] for k in range(1, 5)]),
             ('GRIDX', grids), ('CBAR', bar),
             ('PBAR', [[1, 1, 8.0, 10.67, 2.67, 0.0, 7.324, 0.0, 0.0, 0.0, 2.0, 1.0, -2.0, 1.0]]),
             ('MAT1', [[1, 199000.0, 0.0, 0.3]]), ('FORCE', [[4, 0, 5000.0, 0.0, -1.0, 0.0]]),
             ('EQEXINE', [[0, 100]] + [[k, 100 * k + 12] for k in range(1, 4)]),
             ('RBEPOOL', [[1, 0, 0.0, 1, 2, 3]]), ('RBE2', [[10, 4, 123456, 1]]),
             ('CQD4', [[20, 2, 1, 2, 3, 4, 1024.0, 0.0, 0.1, 0.1, 0.1, 0.1, -1, 0]]),
             ('PSHELL', [[2, 1, 0.1, 1, 1.0, 1, 0.83, 0.0, -1, -1, 0]]),
             ('SPC', [[1, 0.0, 0.0, 0.0, -1, -1, -1]]), ('CSTM', [[5, 1, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                                                                  0.0, 1.0, 0.0, 0.0, 0.0, 1.0]])]
    # Result entities: displacements (grid x 10 + state), layered plies with an alias record,
    # grid point forces chained by position keys, springs, bar stresses at the stress points.
    results = [('DISPR', [[0, 10]] + [[10 * k + 1] + [float(k)] * 6 for k in range(1, 5)]),
               ('TQD4R', [[2, -5, 1, 1.0, 2.0, 3.0, 4.0, 5.0], [-5, 0, 2, 6.0, 7.0, 8.0, 9.0, 10.0]]),
               ('GPFP', [[0, 10], [41, 500], [11, 600]]),
               ('GPFV', [[500, 501, -1] + [1.0] * 6, [501, 0, 1] + [2.0] * 6, [600, 0, -2] + [3.0] * 6]),
               ('FELSR', [[1, 4.5], [2, -1]]),
               ('SBARR', [[k] + [float(w) for w in range(1, 14)] for k in range(1, 4)])]
    return [('little', xdb_file(model)), ('big', xdb_file(model, order='>')),
            ('wide', xdb_file(model, ws=8)), ('wide-big', xdb_file(model, ws=8, order='>')),
            ('small-pages', xdb_file(model, pagesize=32)), ('results', xdb_file(model + results)),
            ('results-wide-big', xdb_file(model + results, ws=8, order='>'))]


def op2_seeds():
    table = [[list(range(1, 147))], [list(range(10)), list(range(5))]]
    model = [('GEOM1', [[[4501, 45, 1], [1, 0, 0]]]), ('GEOM2', [[[5408, 54, 261]]])]
    return [('labelled', op2_file(model + [('OUGV1', table), ('OES1X1', table)])),
            ('big-endian', op2_file(model + [('OUGV1', table)], order='>')),
            ('wide', op2_file(model + [('OEF1X', table)], ws=8)),
            ('unlabelled', op2_file([('PVT0', [[[1, 2, 3]]])] + model, labelled=False)),
            ('table-first', op2_file([('OUGV1', table)] + model + [('OES2', table)], label=b'NX2019.2')),
            ('version', op2_file(model, version=[b'  12', b'   0', b'   1'])),
            ('superelements', op2_file([('GEOM1S', [[[1]]]), ('OUGV1', table), ('GEOM1S', [[[1]]]),
                                        ('OUGV1', table), ('GPLS', [[[2]]]), ('GEOM1S', [[[3]]])],
                                       label=b'NX8.5')),
            ('results', op2_file(result_model() + result_tables())),
            ('model-data', op2_file(model_data())),
            ('cases-control', op2_file(cases_control())),
            ('material-angles', op2_file(material_angles(), label=b'NX2019.2')),
            ('histories', op2_file(result_model() + history_tables())),
            ('wide-shells', op2_file(wide_shells(), ws=8))]


def wide_shells():
    """A file of 8-byte words: CQUAD4 entries of 15 words without a key length (their reals
    alike in their low halves, so only whole words show the length), a heat boundary surface
    whose id a quadrilateral repeats, and a flux table of the boundary element type."""
    d = lambda v: struct.unpack('<q', struct.pack('<d', v))[0]
    grids = [4501, 45, 1]
    for n, (x, y) in enumerate([(0, 0), (1, 0), (1, 1), (0, 1), (2, 0)]):
        grids += [11 + n, 0, d(x), d(y), d(0), -1, 0, 0]
    quads = [2958, 51, 177]
    for e, nodes in enumerate([[11, 12, 13, 14], [12, 15, 13, 14]]):
        quads += [101 + e, 7] + nodes + [d(0), d(0), 0, 0, d(1), d(1), d(1), d(1), -1]
    chbdyg = [4201, 42, 406, 101, 0, 5, 0, 0, 0, 0, 0, 11, 12, 13, 14, 0, 0, 0, 0]
    flux = [1011] + [d(v) for v in range(1, 8)]
    return [('GEOM1', [[grids]]), ('GEOM2', [[chbdyg], [quads]]),
            ('HOEF1', [[op2_ident(1, 4, 108, 1, 0, 8, {23: 1})], [flux]])]


def material_angles():
    """A CTRIAX6 with a material angle and its stresses turned by IDENT word 15 (producer 7),
    a shell whose angle word holds a system beyond any id, and a modal matrix stored column
    by column (8-byte values, a term above the diagonal)."""
    f = lambda v: struct.unpack('<i', struct.pack('<f', v))[0]
    grids = [4501, 45, 1]
    for n, (x, z) in enumerate([(1, 0), (1.5, 0), (2, 0), (1.5, 0.5), (1, 1), (1, 0.5), (2, 1)]):
        grids += [1 + n, 0, f(x), 0, f(z), -1, 0, 0]
    triax = [6108, 61, 107, 7, 1, 1, 2, 3, 4, 5, 6, f(30), 0, 0]
    quad = [2958, 51, 177, 8, 7, 1, 3, 7, 5, f(1e30), 0, 0, 0, f(1), f(1), f(1), f(1)]
    stress = [71]
    for o in range(4):
        stress += [o] + [f(v + 10 * o) for v in (1, 2, 3, 4, 0, 0, 0)]
    ident = op2_ident(1, 5, 53, 1, 0, 33, {16: 21})
    half = lambda v: list(struct.unpack('<ii', struct.pack('<d', v)))
    return [('GEOM1', [[grids]]), ('GEOM2', [[triax], [quad]]), ('OES1X1', [[ident], [stress]]),
            ('KHH', [[[1] + half(11.0) + half(21.0), [1] + half(12.0)], [[2] + half(22.0)]])]


def history_tables():
    """SORT2 element, grid and balance tables of two subcases, random response functions of
    grids and shell sides, modal and panel contributions, load factors and acoustic power."""
    f = lambda v: struct.unpack('<i', struct.pack('<f', v))[0]
    shell = lambda t: [f(t)] + list(range(1, 17))
    rows = lambda n, words: [[f(0.5 * (k + 1))] + list(range(1, words)) for k in range(n)]
    panel = [b'SKIN', b'A   ']
    return [
        ('OES2', sum(([[op2_ident(6, 2005, 33, s, e * 10 + 1, 17, {11: 1})], [shell(0.5) + shell(1.0)]]
                      for s in (1, 2) for e in (101, 102, 999)), [])),
        ('OEF2', [[op2_ident(6, 2004, 33, 1, 1011, 9)], [rows(2, 9)[0] + rows(2, 9)[1]]]),
        ('OES2C', [[op2_ident(6, 2005, 95, 1, 1021, 11)], [[f(0.5), 7] + list(range(9)) + [f(1.0), 7] + list(range(9))],
                   [op2_ident(6, 2005, 95, 1, 1011, 11)], [[f(0.5), 1] + list(range(9)) + [f(1.0), 1] + list(range(9))],
                   [op2_ident(6, 2005, 95, 1, 1011, 11)], [[f(0.5), 2] + list(range(9))]]),
        ('CLAMA', [[[0] * 9 + [7] + [0] * 136], [[m, m, f(-0.5 * m), f(10.0 * m), f(1.5 * m), f(0.1), 0]
                                                 for m in (1, 2)]]),
        ('OUGV2', [[op2_ident(9, 3001, 0, 1, 111, 14, {9: 2})], [[m] + list(range(13)) for m in (1, 2)]]),
        ('OUGV2', [[op2_ident(1, 2001, 0, 1, 111, 8)], [[3, 1] + list(range(6)), [7, 1] + list(range(6))],
                   [op2_ident(1, 2001, 0, 1, 991, 8)], [[3, 1] + list(range(6))],
                   [op2_ident(1, 2001, 0, 1, 121, 0)], [[1]]]),
        ('OGPFB2', [[op2_ident(6, 2019, 0, 1, 131, 10, {6: 101})],
                    [[f(0.5), 0, b'QUAD', b'4   '] + list(range(6)), [f(1.0), 0, b'APP-', b'LOAD'] + list(range(6))],
                    [op2_ident(6, 2019, 0, 1, 151, 10, {6: 102})], [[f(0.5), 0, b'QUAD', b'4   '] + list(range(6))]]),
        ('PSDF', [[op2_ident(5, 1, 0, 1, 121, 2, {6: 3})], [sum(rows(2, 2), [])],
                  [op2_ident(5, 5, 33, 1, 1011, 2, {6: 11})], [sum(rows(2, 2), [])],
                  [op2_ident(5, 4, 33, 1, 1021, 2, {6: 4})], [sum(rows(2, 2), [])]]),
        ('OUGMC1', [[op2_ident(2, 44, 0, 1, 132, 4, {6: f(39.0), 8: 1, 11: 5})], [[4, 0, 1, 2, 0, 0, 5, 6]]]),
        ('OUGMC2', [[op2_ident(5, 44, 0, 1, 131, 3, {6: panel[0], 7: panel[1], 8: 1, 13: 1})],
                    [[f(10.0), 0, 7, f(0.0), 0, 8]]]),
        ('OUGGC1', [[op2_ident(2, 50, 0, 1, 131, 3, {6: f(39.0), 8: 1})], [[11, 0, 1, 99, 0, 2]]]),
        ('OUGPC2', [[op2_ident(6, 49, 0, 1, 131, 3, {6: panel[0], 7: panel[1], 9: 2})], [[f(0.1), 0, 1, 2]]]),
        ('OBCKL', [[op2_ident(9, 1, 0, 4, 0, 2)], [[f(0.25), f(1.0), f(0.5), f(11.0)]]]),
        ('OACPWR2', [[op2_ident(5, 1, 0, 3, 12, 3, {9: 3, 11: b'PANE'})], [[f(10.0), 6, 7, f(20.0), 16, 17]]]),
    ]


def cases_control():
    """Loads, constraints, multipoint constraints, rigid elements, subcases, parameters and an
    eigenvalue table around a one-quadrilateral model."""
    f = lambda v: struct.unpack('<i', struct.pack('<f', v))[0]
    grids = [4501, 45, 1]
    for n, (x, y) in enumerate([(0, 0), (1, 0), (1, 1), (0, 1)]):
        grids += [11 + n, 0, f(x), f(y), 0, -1, 0, 0]
    quad = [2958, 51, 177, 101, 7, 11, 12, 13, 14, 0, 0, 0, 0, f(1), f(1), f(1), f(1), -1]
    subcase = [0] * 300
    subcase[0], subcase[2], subcase[3], subcase[165], subcase[243] = 1, 3, 5, 300, 101
    pvt = [b'UNIT', b'SYS ', 3, b'N-MM', b'    ', b'NASP', b'RT  ', 1, 7]
    lama = list(range(1, 147))
    lama[9] = 7
    modes = []
    for m in range(1, 4):
        modes += [m, m, f(m * 10.0), f(m * 3.0), f(m * 0.5), f(1), f(m * 10.0)]
    # A symmetric stiffness matrix of two columns (full lower triangle) and a mass matrix
    # whose last column loses its end.
    matk = [12001, 120, 120, 0, 0, 0, 0, 1, 0, 0, 0, 0, 11, 1, 11, 1, f(4), 11, 2, f(1), -1, 11, 2, 11, 2, f(5), -1]
    matm = [12001, 120, 120, 0, 0, 0, 0, 2, 0, 0, 0, 0, 11, 1, 11, 1, 0, 0x40000000, 11, 2]
    return [('CASECC', [[subcase]]), ('PVT0', [[pvt]]), ('GEOM1', [[grids]]), ('GEOM2', [[quad]]),
            ('GEOM3', [[[1801, 18, 18, 5, 12, 0, f(2), f(1), 0, 0]], [[2601, 26, 26, 6, 0, f(9.8), 0, 0, f(-1), 0]]]),
            ('GEOM4', [[[1201, 12, 12, 3, 0, 0, 11, 12, -1, 3, 13, 1, 13, 14]],
                       [[1601, 16, 16, 4, 14, 2, f(0.5), 0]],
                       [[1301, 13, 13, 9, 3, 4, -1]],
                       [[29301, 293, 293, 201, 11, 12, 13, 123, 0, 0, 0, 0, 0, 0]],
                       [[29501, 295, 295, 202, 14, 123456, 11, 12, -1]],
                       [[18701, 187, 187, 203, 11, 123, f(1), 123, 12, 13, -1, -2, 14, 1, -3]],
                       [[1701, 17, 17, 7, 11, 1, f(1), 12, 0, f(-1), -1, -1, -1]],
                       [[19401, 194, 194, 0x20000000, 0, 0, 11, -1]]]),
            ('LAMA', [[lama], [modes]]), ('MATK', [[matk]]), ('MATM', [[matm]])]


def model_data():
    """The element data, element-defined properties, sections, material systems,
    superelements, connectors, boundary elements, MAT5 and bearings of the model blocks."""
    f = lambda v: struct.unpack('<i', struct.pack('<f', v))[0]
    grids = [4501, 45, 1]
    for n, (x, y) in enumerate([(0, 0), (1, 0), (1, 1), (0, 1), (2, 0)]):
        grids += [11 + n, 0, f(x), f(y), 0, -1, 0, 0]
    cord = [2101, 21, 8, 1, 1, 0, 0] + [f(v) for v in (0, 0, 0, 0, 0, 1, 0, 1, 0)]
    group = [4503, 45, 453, 2, 0, 0, 0, 0, 0, 0, 0, 11, 12, 11, -14, -1, -1]
    place = [4507, 45, 457, 1, 21, 22, 23, 11, 12, 14]
    bar = [2408, 24, 180, 201, 1, 11, 12, 0, f(1), 0, 1, 0, 0, 0, 0, f(0.5), 0, 0, f(0.5)]
    beam = [5408, 54, 261, 202, 2, 12, 15, 0, 0, 14, 0, 0, 2, 0, 0, f(0.1), 0, 0, 0, 0, 0]
    conm2 = [1501, 15, 64, 301, 13, 0, f(2.5), 0, 0, 0, f(1), f(0.1), f(2), f(0.2), f(0.3), f(3)]
    celas = [601, 6, 73, 401, 5, 0, 14, 0, 3]
    tria = [5959, 59, 282, 501, 1, 11, 12, 13, f(1024), f(0.05), 0, 0, 0, f(0.2), f(0.3), f(0.4)]
    quad8 = [4701, 47, 326] + sum(([601 + e, 1, 11, 12, 13, 14, 15, 0, 0, 0] + [f(-1)] * 4 + [0, 0, 1, 1]
                                   for e in range(3)), [])
    weld = [5501, 55, 559, 801, 3, 15, 0, 0, 0, 43, 0] + [11, 12, 13, 14, 0, 0, 0, 0] + [12, 13, 14] + [0] * 8
    chbdye = [4101, 41, 405, 701, 501, 1, 0, 0, 0, 0]
    chbdyg = [4201, 42, 406, 702, 0, 5, 0, 0, 0, 0, 0, 11, 12, 13, 14, 0, 0, 0, 0]
    pbarl = [9102, 91, 52, 7, 1, 0, 0, b'BAR ', b'    ', f(0.1), f(0.2), 0, -1]
    pbeaml = [9202, 92, 53, 8, 1, 0, 0, b'BAR ', b'    ', 0, 0, f(0.1), f(0.2), 0, 0, f(1), f(0.3), f(0.4), 0, -1]
    systems = [9001, 90, 901, 3, 2, 0, -1, 3, 3, 11, 0, 0, 20, -1]
    mat5 = [2003, 20, 235, 9] + [f(v) for v in (1, 2, 3, 4, 5, 6, 7, 8, 0)]
    cbear = [5601, 56, 569, 901, 3, 11, 15] + [0] * 6
    return [('EPT', [[pbarl], [pbeaml], [systems]]), ('GEOM1', [[grids], [cord], [group], [place]]),
            ('GEOM2', [[bar], [beam], [conm2], [celas], [tria], [quad8], [weld], [chbdye], [chbdyg]]),
            ('MPT', [[mat5]]), ('DYNAMICS', [[cbear]])]


def op2_ident(approach, tablecode, etype, subcase, w5, numwde, more=None):
    """An IDENT record of a result table (words numbered from 1)."""
    words = [0] * 146
    words[0], words[1], words[2], words[3], words[4] = approach * 10 + 1, tablecode, etype, subcase, w5
    words[8], words[9] = 1, numwde
    for k, v in (more or {}).items():
        words[k - 1] = v
    return words


def result_model():
    """Five grids and two quadrilaterals."""
    f = lambda v: struct.unpack('<i', struct.pack('<f', v))[0]
    grids = [4501, 45, 1]
    for n, (x, y) in enumerate([(0, 0), (1, 0), (1, 1), (0, 1), (2, 0)]):
        grids += [11 + n, 0, f(x), f(y), 0, -1, 0, 0]
    quads = [2958, 51, 177]
    for e, nodes in enumerate([[11, 12, 13, 14], [12, 15, 13, 14]]):
        quads += [101 + e, 7] + nodes + [0, 0, 0, 0, f(1), f(1), f(1), f(1), -1]
    cstm = [5, 1] + [f(v) for v in (1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1)]
    pcomp = [2706, 27, 287, 7, -2, 0, 0, 0, 0, 0, 0] + [3, f(0.1), 0, 0, 4, f(0.1), f(45), 0]
    pbush = [1402, 14, 37] + [11] + [f(1)] * 22
    mat1 = [103, 1, 77, 3, f(7e7), 0, f(0.3)] + [0] * 8
    eigrl = [3107, 31, 348] + [1] + [0] * 8 + [b'MASS'] + [0] * 3
    return [('CSTM', [[cstm]]), ('GEOM1', [[grids]]), ('GEOM2', [[quads]]), ('EPT', [[pcomp], [pbush]]),
            ('MPT', [[mat1]]), ('DYNAMICS', [[eigrl]])]


def result_tables():
    """Grid, element and grid point force tables: real and complex, several element types of
    one state, entry lengths of 0 and beyond the record, modes and transient states."""
    grid = lambda ids, n: sum(([i * 10 + 1, 1] + list(range(n - 2)) for i in ids), [])
    shell = lambda e: [e * 10 + 1] + list(range(1, 17))
    return [
        ('OUGV1', [[op2_ident(1, 1, 0, 1, 0, 8, {8: 3})], [grid([11, 13], 8)],
                   [op2_ident(2, 7, 0, 1, 2, 8)], [grid([12], 8)],
                   [op2_ident(6, 1, 0, 2, 0, 0)], [grid([12], 8)],
                   [op2_ident(6, 1, 0, 2, 5, 100000000)], [grid([12], 8)]]),
        ('OUGV1', [[op2_ident(5, 1001, 0, 1, 7, 14, {9: 3})], [grid([11, 15], 14)]]),
        ('OES1X1', [[op2_ident(1, 5, 33, 1, 0, 17, {11: 1})], [shell(101)],
                    [op2_ident(1, 5, 146, 1, 0, 5)], [[1011, 1, 2, 3, 4]],
                    [op2_ident(1, 5, 74, 1, 0, 17, {11: 1})], [shell(102)],
                    [op2_ident(1, 5, 33, 2, 0, 17, {11: 3})], [shell(101)]]),
        ('OEF1X', [[op2_ident(1, 1004, 33, 1, 0, 17, {9: 2})], [shell(101) + [0] * 0]]),
        ('OGPFB1', [[op2_ident(1, 19, 0, 1, 0, 10)],
                    [[111, 101, b'CQUA', b'D4  '] + list(range(6)), [111, 0, b'F-OF', b'-SPC'] + list(range(6)),
                     [121, 0, b'APP-', b'LOAD'] + list(range(6)), [121, 0, b'*TOT', b'ALS*'] + list(range(6))]]),
        # Random stresses, ply failure indices with continuation entries, contact values
        # and status codes of grids, element-node groups in node order.
        ('RMSOESS', [[op2_ident(5, 5, 33, 1, 0, 17, {11: 1})], [shell(102)]]),
        ('OEFIT', [[op2_ident(1, 25, 95, 1, 0, 9, {11: 1})],
                   [[102, b'HILL', 1, 0, 5, 0, 7, 0, 0], [-1, b'HILL', 2, 0, 6, 0, -1, 0, 0], [-1] * 9]]),
        ('OFCON3D', [[op2_ident(1, 5, 0, 1, 0, 16, {11: 1})], [[121] + list(range(15)), [131] + [1] * 15]]),
        ('OES1X1', [[op2_ident(1, 66, 33, 1, 0, 30, {11: 1})], [[1011, 4] + list(range(28))]]),
        # Cohesive separations and tractions by corner (cohesive and other element types),
        # flutter summaries by point (one with an entry length of 0).
        ('ODAMGCZR', [[op2_ident(1, 5, 353, 1, 0, 18)], [[1011] + list(range(1, 18))]]),
        ('ODAMGCZT', [[op2_ident(1, 5, 353, 1, 0, 18)], [[1011] + list(range(1, 18))],
                      [op2_ident(1, 5, 335, 1, 0, 21)], [[1021] + list(range(1, 21))]]),
        ('ODAMGCZD', [[op2_ident(1, 5, 335, 1, 0, 35)], [[1011, 1, 7] + list(range(32)) + [1021, 2, 40, 1]]]),
        ('OVG', [[op2_ident(1, 1, 3, 7, 10, 4)], [list(range(8))],
                 [op2_ident(1, 1, 3, 7, 20, 0)], [list(range(4))]]),
        # Face pressures on faces, edges and with tractions (one entry of an element the
        # model lacks), user-material blocks (one claiming more words than its part holds),
        # acoustic coupling on faces (one entry whose grids name no face).
        ('OPRESS', [[op2_ident(1, 77, 0, 1, 1, 10, {6: 1})], [[1011, 1, 2, 3, 4, 11, 13, 0, 0, 1],
                                                              [9991, 1, 2, 3, 4, 11, 13, 0, 0, 1]],
                    [op2_ident(1, 100, 0, 1, 1, 10, {6: 2})], [[1021, 1, 2, 12, 15, 5, 6, 0, 0, 1]],
                    [op2_ident(1, 77, 0, 2, 2, 10, {6: 4})], [[1011, 1, 2, 3, 4, 11, 13, 0, 0, 1]]]),
        ('OUMAT', [[op2_ident(1, 5, 33, 1, 0, 1)], [[1011, 5, 1] + list(range(20)) + [1021, 3, 2] + list(range(28))],
                   [op2_ident(1, 5, 33, 1, 0, 1)], [[1011, 9, 100000] + list(range(10))]]),
        ('OACCQ', [[op2_ident(5, 1, 0, 1, 7, 5)], [[101, 11, 12, 13, 7], [102, 11, 15, 99, 8]],
                   [op2_ident(5, 1, 2, 1, 7, 0)], [[101, 11, 12, 13, 7]]]),
    ]


def tecplot_file(version, zones, names=('X', 'Y', 'Z', 'P'), order='<'):
    """A binary Tecplot file of the version: zones are dicts of 'type' (0 ordered, 5 brick,
    7 polyhedron), 'ijk' or 'points'/'elems'/'faces'/'facenodes', 'values' (per variable),
    'conn' (the connectivity words), optional 'pack' (point packing), 'share' (connectivity of
    zone n), 'shared' (per variable), 'passive', 'parent', 'formats' and 'aux'."""
    def i(v):
        return struct.pack(order + 'i', v)

    def s(t):
        return b''.join(i(ord(c)) for c in t) + i(0)
    out = b'#!TD' + (b'V%d' % version).ljust(4) + i(1)
    if version >= 111:
        out += i(0)
    out += s('seed') + i(len(names)) + b''.join(s(n) for n in names)
    for z in zones:
        out += struct.pack(order + 'f', 299.0) + s(z.get('name', 'zone'))
        if version <= 100:
            fe = z['type'] != 0
            out += i((2 if fe else 0) + z.get('pack', 0)) + i(-1)
            out += i(z['points']) + i(z['elems']) + i(3) if fe else b''.join(i(m) for m in z['ijk'])
            continue
        if version >= 107:
            out += i(z.get('parent', -1))
        if version >= 105:
            out += i(-1) + struct.pack(order + 'd', z.get('time', 0.0))
        out += i(-1) + i(z['type'])
        if version <= 111:
            out += i(z.get('pack', 0))
        loc = z.get('loc')
        out += i(1 if loc else 0) + (b''.join(i(l) for l in loc) if loc else b'')
        if version >= 108:
            out += i(0)
        out += i(0)
        if z['type'] == 0:
            out += b''.join(i(m) for m in z['ijk'])
        else:
            out += i(z['points'])
            if z['type'] >= 6:
                out += i(z['faces']) + i(z['facenodes']) + i(0) + i(0)
            out += i(z['elems']) + i(0) * 3
        for name, value in z.get('aux', []):
            out += i(1) + s(name) + i(0) + s(value)
        out += i(0)
    out += struct.pack(order + 'f', 357.0)
    for z in zones:
        n = len(names)
        formats = z.get('formats', [1] * n)
        passive = z.get('passive', [0] * n)
        shared = z.get('shared', [-1] * n)
        out += struct.pack(order + 'f', 299.0)
        if version <= 100:
            out += i(0) + b''.join(i(f) for f in formats)
        else:
            out += b''.join(i(f) for f in formats)
            if version >= 105:
                out += i(1) + b''.join(i(p) for p in passive) if any(passive) else i(0)
            out += i(1) + b''.join(i(x) for x in shared) if any(x >= 0 for x in shared) else i(0)
            out += i(z.get('share', -1))
            if version >= 105:
                out += struct.pack(order + 'dd', 0, 1) * sum(1 for v in range(n) if not passive[v] and shared[v] < 0)
        codes = {1: 'f', 2: 'd', 3: 'i', 4: 'h', 5: 'B', 6: 'B'}
        own = [v for v in range(n) if not passive[v] and shared[v] < 0]
        values = z.get('values', [])
        if z.get('pack'):
            for k in range(len(values[0]) if values else 0):
                out += b''.join(struct.pack(order + codes[formats[v]], values[v][k]) for v in own)
        else:
            for v in own:
                out += b''.join(struct.pack(order + codes[formats[v]], x) for x in values[v])
        if version <= 100 and z['type'] != 0:
            out += i(0)
        # Element node numbers count from 1 before version 105.
        base = 1 if version < 105 and z['type'] in (1, 2, 3, 4, 5) else 0
        out += b''.join(i(c + base) for c in z.get('conn', []))
    return out


def patran_seeds():
    """Generated Patran neutral files with nodal and element result files: a two-hexahedron
    model with every packet kind the reader takes (frames, components, materials,
    properties, face loads, forces, displacements, temperatures, a constraint equation,
    heat packets), result files in both second-line layouts, and a model with quadratic and
    unusual node counts."""
    def header(it, id=0, iv=0, kc=0, *n):
        n = list(n) + [0] * (5 - len(n))
        return ('%2d%8d%8d%8d' % (it, id, iv, kc) + ''.join('%8d' % v for v in n) + '\n').encode()

    def reals(values):
        out = ''
        for k, v in enumerate(values):
            out += '%16.9E' % v
            if k % 5 == 4 or k + 1 == len(values):
                out += '\n'
        return out.encode()

    def node(id, x, y, z, flags='000000'):
        return header(1, id, 0, 2) + reals([x, y, z]) + ('1G%8d%8d%8d  %s\n' % (6, 0, 0, flags)).encode()

    def element(id, iv, ids, pid=1):
        cards = ''.join('%8d' % i + ('\n' if k % 10 == 9 or k + 1 == len(ids) else '') for k, i in enumerate(ids))
        return header(2, id, iv, 1 + (len(ids) + 9) // 10) + ('%8d%8d%8d%8d\n' % (len(ids), 0, pid, 0)).encode() + \
            cards.encode()

    model = header(25, 0, 0, 1) + b'FUZZ MODEL\n' + header(26, 0, 0, 1) + b'01-Jan-20 12:00:00 3.0\n'
    ident = 101
    for i in range(3):
        for j in range(2):
            for k in range(2):
                model += node(ident, i, j, k, '101000' if ident == 101 else '000000')
                ident += 1
    at = lambda i, j, k: 101 + 4 * i + 2 * j + k
    for e in range(2):
        model += element(11 + e, 8, [at(e, 0, 0), at(e + 1, 0, 0), at(e + 1, 1, 0), at(e, 1, 0),
                                     at(e, 0, 1), at(e + 1, 0, 1), at(e + 1, 1, 1), at(e, 1, 1)], -7 if e else 1)
    model += element(13, 5, [101, 102, 103, 105]) + element(14, 2, [101, 102, 103]) + element(15, 3, [101, 102, 103])
    model += header(5, 4, 1, 4) + reals([1, 2, 3]) + reals([0, 0, 0, 0, 1]) + reals([0, 0, 0, 1, 0]) + reals([0, 0, 1])
    model += header(21, 30, 6, 2) + b'SIDE\n' + ('%8d%8d' * 3 % (5, 101, 5, 102, 8, 12) + '\n').encode()
    model += header(3, 4, 1, 7) + reals([7800, 2.1e11]) + b'\n\n\n\n' + reals([0, 0.3, 0, 0, 1.2e-5]) + reals([0] * 5)
    model += header(3, 5, 3, 7) + reals([1, 2]) + b'\n\n\n\n' + reals([0, 1, 2, 3, 4]) + reals([5, 6, 7, 8, 9])
    model += header(4, 1, 4, 1, 8) + b'\n'
    model += header(6, 11, 6, 2) + b'110001000111100000\n' + reals([4.5])
    model += header(6, 12, 7, 2) + b'101100000111100000\n' + reals([1, 2, 3, 4])
    model += header(6, 15, 7, 2) + b'010110000110000000\n' + reals([1])
    model += header(7, 101, 1, 2) + b'       0100001\n' + reals([5, 7])
    model += header(8, 102, 2, 2) + b'       0001000\n' + reals([0.5])
    model += header(10, 103, 3, 1, 1, -1) + reals([20]) + header(10, 104, 3, 1, 1, 0) + reals([30])
    model += header(14, 0, 5, 3, 1) + b'\n' + ('%8d%8d' % (101, 2)).encode() + reals([0.25]) + \
        ('%8d%8d' % (102, 99)).encode() + reals([2.0])
    model += header(15, 105, 8, 1, 1) + reals([3])
    for use in range(4):
        model += header(16, 11, 8, 2, 1, 0, use) + b'0 11110000\n' + reals([9])
    model += header(16, 12, 8, 2, 1, 0, 2) + b'1 00001111\n' + reals([1, 2, 3, 4])
    model += header(17, 11, 9, 2, 1) + b'0 11110000\n' + reals([2])
    model += header(99, 0, 0, 1)

    def nodal(width, narrow):
        head = ('%5d%5d%15.6E%6d%6d\n' if narrow else '%9d%9d%15.6E%9d%9d\n') % (12, 112, 1.0, 1, width)
        out = 'NODAL\n' + head + 'SUB 1\nSUB 2\n'
        for ident in range(101, 113):
            out += '%8d' % ident
            for k in range(width):
                if k >= 5 and (k - 5) % 5 == 0:
                    out += '\n'
                out += '%13.6E' % (ident + k)
            out += '\n'
        return out.encode()

    def elemental(width):
        out = 'ELEMENT\n%5d\nSUB 1\nSUB 2\n' % width
        for ident in range(11, 16):
            out += '%8d%8d\n' % (ident, 8)
            for k in range(width):
                out += '%13.6E' % (ident + k)
                if k % 6 == 5 or k + 1 == width:
                    out += '\n'
        return out.encode()

    quadratic = header(25, 0, 0, 1) + b'QUADRATIC\n' + header(26, 0, 0, 1) + b'a b c\n'
    for ident in range(1, 28):
        quadratic += node(ident, ident, ident % 3, 1.0e-30 if ident == 27 else 0.0)
    quadratic += element(1, 8, list(range(1, 21))) + element(2, 8, list(range(1, 28)))
    quadratic += element(3, 8, list(range(1, 13))) + element(4, 7, [1, 2, 3, 4, 5, 6, 0, 0])
    quadratic += element(5, 4, list(range(1, 10))) + element(6, 5, list(range(1, 11))) + element(7, 6, list(range(1, 14)))
    return [('model', SEPARATOR.join([model, nodal(3, False), elemental(2)])),
            ('wide', SEPARATOR.join([model, nodal(12, True), elemental(8)])),
            ('quadratic', SEPARATOR.join([quadratic, nodal(1, False), elemental(1)]))]


def plot3d_seeds():
    """Generated PLOT3D grid and solution pairs of the encodings the samples lack: records
    with 4- and 8-byte markers in the other byte order, text and list text, a single
    two-dimensional block with blanking values, and an unstructured block."""
    def words(order, values):
        return struct.pack(order + '%di' % len(values), *values)

    def reals(order, values, size):
        return struct.pack(order + '%d%s' % (len(values), 'f' if size == 4 else 'd'), *values)

    def record(order, payload, marker):
        m = struct.pack(order + 'i', len(payload)) + b'\0' * (marker - 4)
        return m + payload + m

    blocks = [(3, 2, 2), (2, 2, 2)]
    points = [a * b * c for a, b, c in blocks]
    seeds = []
    for name, order, marker, size in (('rec4-big', '>', 4, 4), ('rec8-double', '<', 8, 8)):
        grid = record(order, words(order, [len(blocks)]), marker)
        grid += record(order, words(order, [d for b in blocks for d in b]), marker)
        q = grid
        for b, m in enumerate(points):
            grid += record(order, reals(order, [float(p + b) for p in range(3 * m)], size), marker)
            q += record(order, reals(order, [0.5, 1.0, 1e6, 0.0], size), marker)
            q += record(order, reals(order, [float(p) for p in range(5 * m)], size), marker)
        seeds.append((name, grid + SEPARATOR + q))
    text = b'2\n3 2 2 2 2 2\n' + b' '.join(b'%d.5' % p for p in range(3 * 12 + 3 * 8)) + b'\n'
    qtext = b'2\n3 2 2 2 2 2\n0.5 1 1e6 0\n' + b' '.join(b'%d.0' % p for p in range(60)) + \
        b'\n0.5 1 1e6 0\n' + b' '.join(b'%d.0E+00' % p for p in range(40)) + b'\n'
    seeds.append(('text', text + SEPARATOR + qtext))
    seeds.append(('list', text.replace(b' ', b',').replace(b'0.5,1.5', b'2*0.5') + SEPARATOR +
                  qtext.replace(b' ', b', ')))
    blank = words('<', [3, 2]) + reals('<', [float(p) for p in range(12)], 4) + words('<', [1, 1, 0, 1, 1, 1])
    qblank = words('<', [3, 2]) + reals('<', [0.5, 1, 1e6, 0] + [float(p) for p in range(24)], 4)
    seeds.append(('blank-2d', blank + SEPARATOR + qblank))
    seeds.append(('unstructured', b'2\n5 2 1\n3 1 0\n0 1 0 0 2\n0 0 1 0 2\n0 0 0 1 2\n1 2 3 1 3 4\n7 8\n'
                  b'1 2 3 5\n5 6 5\n0 0 1\n0 0 0\n1 2 3\n9\n'))
    return seeds


def tecplot_seeds():
    """(name, bytes) of generated Tecplot files of the kinds the samples lack."""
    quad = {'type': 0, 'ijk': (3, 2, 1), 'values': [[0, 1, 2, 0, 1, 2], [0, 0, 0, 1, 1, 1], [0] * 6,
                                                     [1, 2, 3, 4, 5, 6]]}
    brick = {'type': 5, 'points': 8, 'elems': 1, 'values': [[0, 1, 1, 0, 0, 1, 1, 0], [0, 0, 1, 1, 0, 0, 1, 1],
                                                            [0, 0, 0, 0, 1, 1, 1, 1], list(range(8))],
             'conn': list(range(8))}
    shared = dict(quad, share=0, shared=[0, 0, 0, -1], values=[[], [], [], [9, 8, 7, 6, 5, 4]], time=1.0)
    mixed = dict(quad, formats=[2, 1, 4, 3], aux=[('Common.BoundaryCondition', 'wall')])
    passive = dict(quad, passive=[0, 0, 1, 0])
    point = dict(brick, pack=1)
    child = {'type': 2, 'points': 3, 'elems': 1, 'parent': 0, 'values': [[1, 2, 2], [0, 0, 1], [0, 0, 0], [7, 8, 9]],
             'conn': [0, 1, 2]}
    # Two cubes side by side as a polyhedron zone: 11 faces of 4 nodes.
    p = lambda i, j, k: i + 3 * (j + 2 * k)
    faces, left, right = [], [], []
    for i in range(3):
        faces.append((p(i, 0, 0), p(i, 1, 0), p(i, 1, 1), p(i, 0, 1)))
        left.append(i if i < 2 else -1)
        right.append(i - 1 if i > 0 else -1)
    for i in range(2):
        for f in ((p(i, 0, 0), p(i, 0, 1), p(i + 1, 0, 1), p(i + 1, 0, 0)),
                  (p(i, 1, 0), p(i + 1, 1, 0), p(i + 1, 1, 1), p(i, 1, 1)),
                  (p(i, 0, 0), p(i + 1, 0, 0), p(i + 1, 1, 0), p(i, 1, 0)),
                  (p(i, 0, 1), p(i, 1, 1), p(i + 1, 1, 1), p(i + 1, 0, 1))):
            faces.append(f)
            left.append(i)
            right.append(-1)
    pts = [(i, j, k) for k in range(2) for j in range(2) for i in range(3)]
    poly = {'type': 7, 'points': 12, 'elems': 2, 'faces': len(faces), 'facenodes': 4 * len(faces),
            'values': [[x for x, _, _ in pts], [y for _, y, _ in pts], [z for _, _, z in pts], list(range(12))],
            'conn': [4 * f for f in range(len(faces) + 1)] + [n for f in faces for n in f] + left + right}
    return [('ordered-shared', tecplot_file(112, [quad, shared])),
            ('mixed-passive', tecplot_file(112, [mixed, passive], order='>')),
            ('point-old', tecplot_file(75, [dict(point)])),
            ('point-111', tecplot_file(111, [point, dict(quad, pack=1)])),
            ('parent-child', tecplot_file(112, [quad, child])),
            ('polyhedron', tecplot_file(112, [poly])),
            ('uvw', tecplot_file(102, [dict(brick, values=brick['values'][:3] + [list(range(8))] * 3)],
                                 names=('X', 'Y', 'Z', 'U', 'V', 'W')))]


def ensight_variables_case():
    """A small ASCII Gold case of two steps with values per node, per element ("partial" and
    "undef" sections, an asymmetric tensor) and per measured particle."""
    def lines(*items):
        return ''.join('%s\n' % i for i in items).encode()

    case = lines('FORMAT', 'type: ensight gold', 'GEOMETRY', 'model: m.geo', 'measured: 1 p.mea*', 'VARIABLE',
                 'scalar per node: 1 pressure p.*', 'vector per element: 1 velocity v.*',
                 'tensor asym per element: 1 a a.*', 'scalar per measured node: 1 mass m.*',
                 'TIME', 'time set: 1', 'number of steps: 2', 'filename numbers: 1 2', 'time values: 0 1')
    geo = lines('geometry', 'of the seed', 'node id assign', 'element id given', 'part', '%10d' % 1, 'square',
                'coordinates', '%10d' % 4, *['%12.5e' % v for v in (0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0)],
                'tria3', '%10d' % 2, '%10d' % 11, '%10d' % 12, '%10d%10d%10d' % (1, 2, 3), '%10d%10d%10d' % (1, 3, 4))
    members = [b'v.case\n' + case, b'm.geo\n' + geo]
    for step in (1, 2):
        members.append(b'p.%d\n' % step + lines('pressure', 'part', '%10d' % 1, 'coordinates',
                                                 *['%12.5e' % (step + 0.5 * n) for n in range(4)]))
        members.append(b'v.%d\n' % step + lines('velocity', 'part', '%10d' % 1, 'tria3 partial', '%10d' % 1,
                                                 '%10d' % 2, *['%12.5e' % v for v in (1, 2, 3)]))
        members.append(b'a.%d\n' % step + lines('asym', 'part', '%10d' % 1, 'tria3 undef', '%12.5e' % -1e30,
                                                 *['%12.5e' % (-1e30 if k == 3 else k) for k in range(18)]))
        members.append(b'p.mea%d\n' % step + lines('particles', 'particle coordinates', '%8d' % 2,
                                                     '%8d%12.5e%12.5e%12.5e' % (7, 0.5, 0.5, step),
                                                     '%8d%12.5e%12.5e%12.5e' % (9, 0.25, 0.75, step)))
        members.append(b'm.%d\n' % step + lines('mass', '%12.5e%12.5e' % (1.5, 2.5)))
    return members


def mechanica_study(binary, swap, neutral=False):
    """A Mechanica study of one hexahedron of order 3 (27 nodes), as named files (see
    fuzz_mechanica.cpp): the report, the p-element and h-node files, model data, and
    displacements with rotations, reactions and stresses of state 1, and a step folder's
    displacements; binary files in the given byte order. The p-element names its corners,
    every other h-node the corners it lies between (their count its class), the h-elements
    carry ids and codes under their count; a text p-element file has the one-line
    "p-neutral" header when asked (as the PTC reader needs)."""
    end = '>' if swap else '<'
    def ident(i, j, k):
        return 1 + i + 3 * j + 9 * k
    corners = [ident(i, j, k) for k in (0, 2) for j in (0, 2) for i in (0, 2)]
    def pnodes(i, j, k):
        found = [ident(a, b, c) for c in (0, 2) for b in (0, 2) for a in (0, 2)
                 if all(v not in (0, 2) or v == w for v, w in ((i, a), (j, b), (k, c)))]
        return [0] * 9 if len(found) == 1 else [len(found)] + found + [0] * (8 - len(found))
    report = (b'Mechanica Structure Report\nVersion M-030\nDesign Study "bracket"\n'
              b'Mon Dec 14, 2026   10:11:12\n   Model Type: Three Dimensional\n'
              b'Static Analysis "static1":\nContact Analysis\nAnalysis "static1" Completed\n')
    nodes = [(ident(i, j, k), float(i), float(j), float(k)) for k in range(3) for j in range(3) for i in range(3)]
    cells = []
    for k in range(2):
        for j in range(2):
            for i in range(2):
                cells.append([len(cells) + 1, 12] + [ident(i + a, j + b, k + c) for c in (0, 1)
                                                      for a, b in ((0, 0), (1, 0), (1, 1), (0, 1))])
    if binary:
        pnu = struct.pack(end + '7i', 2, 0, 0, 0, 0, 27, 1) + struct.pack(end + '13i', 7, 12, *corners, 5, 0, 9)
        neu = struct.pack(end + '7i', 2, 0, 0, 0, 0, 27, 0)
        for n in nodes:
            p = pnodes(int(n[1]), int(n[2]), int(n[3]))
            neu += struct.pack(end + '10i3f', n[0], *p, n[1], n[2], n[3])
        neu += struct.pack(end + '7i', *([0] * 6), len(cells))
        for c in cells:
            neu += struct.pack(end + '10i', *c)
        disp = struct.pack(end + 'i', 13) + b'displacements'.ljust(36, b'\0') + b'title'.ljust(80)
        disp += b''.join(struct.pack(end + '3fi', 0.1, 0.2, 0.3, n[0]) for n in nodes)
        stress = struct.pack(end + 'i', 8) + b'stresses'.ljust(24, b'\0') + b'stress title'.ljust(80)
        entries = b''.join(struct.pack(end + '2i', 7, n[0]) for n in nodes)
        header = 27 * 4 + 3 * 16 + 4 + 2 * 16
        stress += struct.pack(end + '2iq', 0, 0, header) * 2 + struct.pack(end + '2iq', 27, 0, header)
        stress += struct.pack(end + 'i', 2) + struct.pack(end + '2iq', 78, 0, header + 216)
        stress += struct.pack(end + '2iq', 86, 0, header + 216 + 108) + entries
        stress += struct.pack(end + '27f', *range(27)) * 2
    else:
        head = b'p-neutral 27 1\n' if neutral else b'p-nodes 27\nelements 1\n'
        pnu = head + b'7 12 ' + b' '.join(b'%d' % c for c in corners) + b' 5 0 9\n'
        neu = b'h-nodes 27\n' + b''.join(b'%d %g %g %g\n' % n + b' '.join(
            b'%d' % v for v in pnodes(int(n[1]), int(n[2]), int(n[3]))) + b'\n' for n in nodes)
        neu += b'h-elements %d\n' % len(cells)
        neu += b''.join(b' '.join(b'%d' % v for v in c) + b'\n' for c in cells)
        disp = b'displacements 0 0 0 0 1.5\n' + b''.join(b'%d 0.1 0.2 0.3\n' % n[0] for n in nodes)
        stress = b'stresses 0 0 0 0 0\n'
        for n in nodes:
            stress += b'7 %d 3\n' % n[0] + b'1 2 3 4 5 6\n' * 6 + b'7 8\n'
    rotation = b'rotations 0 0 0 0 0\n' + b''.join(b'%d 1 2 3\n' % n[0] for n in nodes)
    reactions = b'Reactions\nreactions 1 1 Loads\n----\nnodes 1\n1 1 2 3 4 5 6\ngroups 1 0\n1 3\n' + \
        b'2 1 1 1 1 1 1\n' * 3
    ter = (b'faces\nh\nh\n1 300\n1 tri 1 3 7\nnext\nend\nCoordinate Systems\nh\nh\nh\n'
           b'4 1 cartesian\n o 0 0 0\n x 1 0 0\n y 0 1 0\n z 0 0 1\nend\n'
           b'Material 1\n    uidbid: 5\n    Youngs modulus: 2e11\n    Poissons ratio: 0.3\n\n'
           b'Shell Property 1\n             uidbid: 9\n          thickness: 0.5\n\n'
           b'Constraint Set:\n   Set 3\nh\n1 constraints enforced\nc\n1 1 111000 0 0 0 0 0 0\n2\ne\n1 300\n1 27\nend\n')
    files = [(b'bracket.rpt', report), (b'bracket.pnu', pnu), (b'bracket.neu', neu), (b'bracket.ter', ter),
             (b'bracket.d01', disp), (b'bracket.a01', rotation), (b'bracket.r01', reactions),
             (b'bracket.s01', stress), (b'step0001_bracket.d01', disp)]
    return SEPARATOR.join(name + b'\n' + data for name, data in files)


def main():
    testdata, out = sys.argv[1], sys.argv[2]
    converter = sys.argv[3] if len(sys.argv) > 3 else None
    forge_seeds = sys.argv[4] if len(sys.argv) > 4 else None
    rst_seeds = sys.argv[5] if len(sys.argv) > 5 else None
    qelm_seeds = sys.argv[6] if len(sys.argv) > 6 else None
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

    for name, data in h3d_seeds():
        write(out + '/h3d', name + '.h3d', data)

    example = odb_example()
    write(out + '/odb', 'example.odb', example)
    write(out + '/odb', 'props.odb', ODB_PROPS)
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
    write(out + '/vdmodb', 'sets.odb', ODB_SETS)
    write(out + '/vdmodb', 'props.odb', ODB_PROPS)
    write(out + '/vdmodb', 'cylinder.odb', ODB_SETS.replace(b'type=REVOLUTION', b'type=CYLINDER'))
    for name, data in odd_codes:
        write(out + '/vdmodb', name, data)
    write(out + '/vdmodb', 'results.odb', example + ODB_RESULTS_TAIL)
    # Field values of every kind: columns over two instances and the root assembly, a display
    # body, edge values, a status, contact values, local systems and complex values.
    write(out + '/vdmodb', 'fields.odb', ODB_FIELDS)

    for name, data in cgns_seeds().items():
        write(out + '/cgns', name + '.prog', data)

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

    # A deck of parts that reaches the scope keywords: two parts, placed instances (one turned
    # about an axis), nodes and sets of an instance's own block, sets of the assembly by
    # instance and by "instance.id", parameters and amplitudes (one from its own file).
    write(out + '/inp', 'parts.inp', SEPARATOR.join([
        b'parts.inp\n*Parameter\nw = 2.5\nh = w * 2 + sqrt(4.)\nn = 3\nNAME = "BAR"\nw = w + 1\n'
        b'*Part, name=Beam\n*Node, nset=Ends\n1, 0., 0., 0.\n2, <w>, 0., 0.\n<n>, <h>, 1., 0.\n'
        b'*Element, type=B31, elset=<NAME>\n1, 1, 2\n2, 2, 3\n*Elset, elset=First, internal\n1\n'
        b'*Nset, nset=Tip, generate\n3, 3, 1\n*End Part\n'
        b'*Part, name=Plate\n*Node\n1, 0., 0.\n2, 1., 0.\n3, 1., 1.\n4, 0., 1.\n'
        b'*Element, type=CPS4R, elset=Skin\n1, 1, 2, 3, 4\n*End Part\n'
        b'*Assembly, name=Assembly\n*Instance, name=B1, part=Beam\n*End Instance\n'
        b'*Instance, name=B2, part=Beam\n10., 0., 0.\n0., 0., 0., 0., 0., 1., 90.\n*End Instance\n'
        b'*Instance, name=P1, part=Plate\n0., 5., 0.\n1., 0., 0., 1., 1., 0., 45.\n*Node\n9, 2., 2.\n'
        b'*Nset, nset=Own\n9, 1\n*End Instance\n'
        b'*Nset, nset=Tips, internal\nB1.3, B2.3, Assembly.P1.4\n*Nset, nset=Both, instance=B2\n1, 2\n'
        b'*Elset, elset=All\nB1.BAR, B2.1, P1.Skin\n*End Assembly\n'
        b'*Amplitude, name=Ramp\n0., 0., 1., 1., <w>, 0.5\n'
        b'*Amplitude, name=Smooth, definition=SMOOTH STEP\n0., 0., 1., 1.\n'
        b'*Amplitude, name=Table, input=amp.txt\n*Step\n*Static\n*End Step\n',
        b'amp.txt\n0., 0.\n1., 2.\n']))

    # A deck of every property keyword: user elements and their matrices, orientations (by
    # points, nodes and element nodes), a nodal transformation, materials of every elastic
    # form with temperature tables, sections of shells (composite and general, with a table),
    # solids, membranes, beams (profile, arbitrary, general), cohesive elements and gaps,
    # their supplements, point masses, springs, nodal thicknesses (one from its own file) and
    # normals; and a part whose composite section and orientation two instances copy.
    write(out + '/inp', 'properties.inp', SEPARATOR.join([
        b'properties.inp\n*User Element, type=U1, nodes=2, linear\n1, 2, 3\n*Matrix, type=stiffness\n'
        b'1., 2., 3., 4., 5., 6., 7., 8.\n9., 10., 11., 12., 13., 14., 15., 16.\n17., 18., 19., 20., 21.\n'
        b'*User Element, type=U2, nodes=3, linear, unsymm\n1, 2\n3, 3\n*Matrix, type=mass\n1., 2.\n'
        b'*NODE, NSET=ALL\n1, 0., 0., 0.\n2, 2., 0., 0.\n3, 2., 3., 0.\n4, 0., 3., 0.\n5, 0., 0., 1.\n'
        b'6, 2., 0., 1.\n7, 2., 3., 1.\n8, 0., 3., 1.\n'
        b'*ELEMENT, TYPE=S4R, ELSET=SHELL\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=C3D8, ELSET=BRICK\n'
        b'2, 1, 2, 3, 4, 5, 6, 7, 8\n*ELEMENT, TYPE=B31, ELSET=BEAM\n3, 1, 2\n4, 2, 3\n'
        b'*ELEMENT, TYPE=M3D4, ELSET=SKIN\n5, 5, 6, 7, 8\n*ELEMENT, TYPE=T3D2, ELSET=BAR\n6, 1, 5\n'
        b'*ELEMENT, TYPE=COH3D8, ELSET=GLUE\n7, 1, 2, 3, 4, 5, 6, 7, 8\n*ELEMENT, TYPE=GAPUNI, ELSET=G\n8, 4, 8\n'
        b'*ELEMENT, TYPE=MASS, ELSET=PM\n9, 1\n*ELEMENT, TYPE=ROTARYI, ELSET=RI\n10, 2\n'
        b'*ELEMENT, TYPE=SPRING2, ELSET=SP\n11, 3, 4\n*ELEMENT, TYPE=DASHPOTA, ELSET=DP\n12, 5, 6\n'
        b'*ELEMENT, TYPE=U1, ELSET=U\n13, 7, 8\n*NSET, NSET=TOP\n5, 6, 7, 8\n'
        b'*Orientation, name=Ori, system=cylindrical\n1., 0., 0., 0., 1., 0.\n3, 30.\n'
        b'*Orientation, name=ByNodes, definition=nodes\n2, 4, 1\n'
        b'*Orientation, name=Offset, definition=offset to nodes\n2, 3\n1, 45.\n'
        b'*Transform, nset=TOP, type=S\n0., 0., 0., 0., 0., 1.\n'
        b'*Material, name=Steel\n*Elastic\n210000., 0.3, 20.\n200000., 0.3, 200.\n*Density\n7.8E-9\n'
        b'*Expansion, zero=20.\n1.2E-5\n*Conductivity, type=ORTHO\n1., 2., 3.\n*Specific Heat\n450.\n'
        b'*Material, name=Ply\n*Elastic, type=LAMINA\n1., 2., 0.1, 10., 20., 30.\n*Fail Stress\n1., 2., 3., 4., 5.\n'
        b'*Fail Strain\n0.1, 0.2, 0.3, 0.4, 0.5\n*Material, name=Rubber\n*Hyperelastic, mooney-rivlin\n1., 2., 0.1\n'
        b'*Material, name=Aniso\n*Elastic, type=ANISOTROPIC\n1., 2., 3., 4., 5., 6., 7., 8.\n'
        b'9., 10., 11., 12., 13., 14., 15., 16.\n17., 18., 19., 20., 21.\n'
        b'*Shell Section, elset=SHELL, composite, symmetric, orientation=Offset, offset=SPOS, stack direction=3\n'
        b'0.5, 3, Ply, 45.\n0.25, 3, Steel, -45.\n*Transverse Shear Stiffness\n1., 2., 0.5\n'
        b'*Shell General Section, elset=SHELL\n1., 2., 3., 4., 5., 6., 7., 8.\n9., 10., 11., 12., 13., 14., 15., 16.\n'
        b'17., 18., 19., 20., 21.\n1., 2., 3., 4., 5., 6.\n1., 1., 20.\n0.5, 2., 100.\n'
        b'*Solid Section, elset=BRICK, material=Aniso, orientation=ByNodes\n\n'
        b'*Solid Section, elset=BAR, material=Steel\n0.01\n*Membrane Section, elset=SKIN, material=Rubber\n0.002\n'
        b'*Beam Section, elset=BEAM, material=Steel, section=I, poisson=0.25\n1., 2., 3., 4., 5., 6., 7.\n0., 1., 0.\n'
        b'*Centroid\n0.5, -0.2\n*Shear Center\n0.1, 0.2\n*Section Points\n1., 2., 3., 4.\n'
        b'*Beam Section, elset=BEAM, material=Steel, section=ARBITRARY\n2, 0., 0., 1., 0., 0.1\n1., 1., 0.2\n0., 0., -1.\n'
        b'*Beam General Section, elset=BEAM, taper, density=7.8\n1., 2., 3., 4., 5.\n2., 3., 4., 5., 6.\n0., 1., 0.\n'
        b'200., 80., 1.2E-5\n*Cohesive Section, elset=GLUE, stack direction=3, orientation=Ori\n'
        b'*Gap, elset=G\n0.05\n*Mass, elset=PM\n2.5\n*Rotary Inertia, elset=RI, orientation=Ori\n1., 2., 3., 4., 5., 6.\n'
        b'*Spring, elset=SP, orientation=Ori\n1, 2\n1000.\n*Dashpot, elset=DP\n\n0.5\n'
        b'*Nodal Thickness\n1, 0.1\nTOP, 0.2\n*Nodal Thickness, input=thick.txt\n*Normal, type=element\n3, 1, 0., 0., 1.\n'
        b'*Step\n*Density\n1.\n*Static\n*End Step\n',
        b'thick.txt\n2, 0.3\n3, 0.4\n']))
    write(out + '/inp', 'partsections.inp', b'partsections.inp\n'
          b'*Part, name=Plate\n*Node\n1, 0., 0., 0.\n2, 2., 0., 0.\n3, 2., 3., 0.\n4, 0., 3., 0.\n'
          b'*Element, type=S4R\n1, 1, 2, 3, 4\n*Elset, elset=Layup\n1\n*Nset, nset=Corners\n1, 3\n'
          b'*Orientation, name=Ori\n1., 0., 0., 0., 1., 0.\n'
          b'*Shell Section, elset=Layup, composite, orientation=Ori\n0.5, 3, Carbon, 0.\n0.25, 3, Glass, 90.\n'
          b'*Nodal Thickness\nCorners, 0.2\n*End Part\n*Assembly, name=A\n*Instance, name=I1, part=Plate\n'
          b'*End Instance\n*Instance, name=I2, part=Plate\n0., 0., 0.\n0., 0., 0., 0., 0., 1., 90.\n*End Instance\n'
          b'*End Assembly\n*Material, name=Carbon\n*Elastic\n100., 0.3\n')
    write(out + '/inp', 'contact.inp', SEPARATOR.join([
        b'contact.inp\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n5, 0., 0., 1.\n'
        b'6, 1., 0., 1.\n7, 1., 1., 1.\n8, 0., 1., 1.\n100, 0.5, 0.5, 2.\n'
        b'*Element, type=C3D8, elset=HEX\n1, 1, 2, 3, 4, 5, 6, 7, 8\n*Element, type=B31, elset=B\n2, 1, 2\n'
        b'*Element, type=DCOUP3D, elset=DC\n3, 100\n*Nset, nset=TOPN\n5, 6, 7, 8\n'
        b'*Surface, name=TOP\n1, S2\n*Surface, name=SKIN\nHEX\n*Surface, type=NODE, name=N\nTOPN\n5, 2.\n'
        b'*Surface, name=EDGES\nHEX, E1\n*Surface Definition, name=SD\nHEX\n'
        b'*Surface, type=SEGMENTS, name=RIG\nSTART, 0., 0.\nLINE, 1., 0.\nCIRCL, 2., 1., 1., 1.\n'
        b'*Surface, type=CYLINDER, name=CYL\n0., 0., 0., 1., 0., 0.\n0., 1., 0.\nSTART, 0., 0.\nPARAB, 1., 1., 2., 0.\n'
        b'*Surface, type=REVOLUTION, name=REV\n0., 0., 0., 0., 0., 1.\nSTART, 1., 0.\nLINE, 1., 1.\n'
        b'*Surface Interaction, name=FRIC\n1.\n*Surface Behavior, pressure-overclosure=LINEAR\n100.\n'
        b'*Tie, name=T1, position tolerance=0.1\nSKIN, TOP\n*Contact Pair, interaction=FRIC, adjust=0.1\nTOP, N\nSKIN,\n'
        b'TOP, RIG\n*Contact Pair, tied\nN, TOP\n*Kinematic Coupling, ref node=100\n5, 1, 3\nTOPN, 4, 11\n'
        b'*Coupling, ref node=100, surface=TOP, constraint name=C1, influence radius=5.\n*Distributing, weighting method=CUBIC\n1, 6\n'
        b'*Coupling, ref node=100, surface=N, constraint name=C2\n*Kinematic\n1, 1000000\n'
        b'*Distributing Coupling, elset=DC\nTOPN, 1.\n5, 2.\n*MPC\nBEAM, 1, 2\nTIE, TOPN, 3\n'
        b'*Equation\n2\n1, 1, 1., TOPN, 2, -1.\n*Release, input=rel.txt\n'
        b'*Step\n*Static\n*Co-simulation, export\nTOP\nTOP\n*End Step\n',
        b'rel.txt\n2, S1, M1-T\nB, S2, ALLM\n']))
    write(out + '/inp', 'history.inp', SEPARATOR.join([
        b'history.inp\n*Heading\n a history\n*Node, nset=ALL\n1, 0., 0., 0.\n2, 1., 0., 0.\n3, 1., 1., 0.\n4, 0., 1., 0.\n'
        b'5, 0., 0., 1.\n6, 1., 0., 1.\n7, 1., 1., 1.\n8, 0., 1., 1.\n'
        b'*Element, type=C3D8, elset=HEX\n1, 1, 2, 3, 4, 5, 6, 7, 8\n*Element, type=S4, elset=SH\n2, 1, 2, 3, 4\n'
        b'*Element, type=T3D2, elset=TR\n3, 1, 5\n*Nset, nset=TOP\n5, 6, 7, 8\n*Surface, name=S\nHEX, S2\n'
        b'*Transform, nset=TOP, type=C\n0., 0., 0., 0., 0., 1.\n*Amplitude, name=A\n0., 0., 1., 1.\n'
        b'*Film Property, name=FP\n10., 20.\n*Cyclic Symmetry Model, n=4\n0, 0, 0, 0, 0, 1\n'
        b'*Physical Constants, absolute zero=-273.15, stefan boltzmann=5.67e-8\n'
        b'*Initial Conditions, type=temperature\nALL, 20.\n*Initial Conditions, type=velocity, input=v.txt\n'
        b'*Boundary\n1, encastre\n2, 1, 3, 0.5\n*Step, name=One, nlgeom\nfirst\n*Static\n0.1, 2.\n'
        b'*Cload, amplitude=A\nTOP, 1, 10.\n5, 6, 1.\n*Dload\nHEX, P2, 1.\nSH, P, 2.\nHEX, GRAV, 9.81, 0, 0, -1\n'
        b'HEX, CENTRIF, 4., 0, 0, 0, 0, 0, 1\nHEX, TRVEC3, 1., 1, 0, 0\n*Dsload\nS, P, 3.\n*Temperature\nALL, 50.\n'
        b'*Node Print, frequency=2\nU, RF\n*El File\nS, E\n*End Step\n'
        b'*Step\n*Heat Transfer\n0.1, 1.\n*Dflux\nHEX, S3, 1.\nHEX, BF, 2.\nTR, BF, 3.\n*Dsflux\nS, S, 4.\n'
        b'*Cflux\n1, 11, 1.\n*Film\nHEX, F1, 20., 5.\nHEX, F2, 20., FP\n*Radiate\nHEX, R4, 300., 0.5\n'
        b'*Sfilm\nS, F, 30., 2.\n*Boundary, op=new\n3, 11, , 20.\n*End Step\n'
        b'*Step\n*Frequency, eigensolver=subspace\n10, 100., 5.\n*Boundary, base name=B\n1, 2\n*End Step\n'
        b'*Step\n*Steady State Dynamics, interval=range\n1., 10., 5, 1.\n*Base Motion, dof=2, scale=2., base name=B, amplitude=A\n'
        b'*Modal Damping, viscous=rayleigh\n1., 0.1, 0.2\n*Global Damping, alpha=1.\n*End Step\n'
        b'*Step\n*Buckle, eigensolver=lanczos\n4, 0., 10.\n*Cload, op=new\n*Dload, op=new\n*End Step\n'
        b'*Step\n*Dynamic, direct\n0.01, 1.\n*Retained Nodal Dofs\nTOP, 1, 3\n*End Step\n'
        b'*Step\n*Frequency\n5\n*End Step\n*Step\n*Select Eigenmodes\n1, 5\n*End Step\n'
        b'*Step\n*Substructure Generate, gravity load=yes, mass matrix=yes\n*End Step\n',
        b'v.txt\n5, 1, 2.\nTOP, 3, 1.\n']))

    # Nastran bulk data: named files (the deck first, then the files its INCLUDE statements
    # name) from the sample decks, and a deck of the forms the samples lack.
    nastran = os.path.join(testdata, 'nastran')
    decks = {}
    for name in sorted(os.listdir(nastran)) if os.path.isdir(nastran) else []:
        if name.lower().endswith(('.dat', '.bdf', '.inc')):
            decks[name] = read(os.path.join(nastran, name))
    for name, text in decks.items():
        members = [name.encode() + b'\n' + text]
        for included in re.findall(rb"INCLUDE\s+'([^']+)'", text, re.I):
            if included.decode() in decks:
                members.append(included + b'\n' + decks[included.decode()])
        write(out + '/bdf', name, SEPARATOR.join(members))
    write(out + '/bdf', 'forms.bdf', SEPARATOR.join([
        b'forms.bdf\nID FORMS\nINCLUDE \'exec.dat\'\nCEND\nTITLE = Forms\nSPC = 1\nINCLUDE \'cases.dat\'\n'
        b'SET 5 = 1, 2 THRU 4,\n 7 THRU 100000000\nSUBCASE 2\n  STRESS(PLOT,SORT1) = ALL\n  TEMP(INIT) = 3\n'
        b'ANALYSIS = HEAT\nbegin bulk\n$HMNAME COMP                 1"shell"\n'
        b'GRID,1,,0.,0.,0.\n=,*1,,*1.,==\n=(2)\nGRID*   5                               1.5-3           2.0             *G1\n'
        b'*G1     3.0\ngrid\t6\t\t1.\t2.\t3.\nCQUAD4  1       1       1       2       3       4       +C1\n'
        b'$ between\n+C1     0.\nCHEXA   2       1       1       2       3       4       5       6\n'
        b'        7       8\nINCLUDE \'Part.BDF\'\nPLOAD4,10,1,3.,,,,THRU,25\nENDDATA\n',
        b'exec.dat\nSOL 600,106\n',
        b'cases.dat\nSUBCASE 1\n  LOAD = 2\n  DISPLACEMENT(PRINT) = ALL\n',
        b'part.bdf\nCTRIA3  3       1       1       2       3\nINCLUDE \'part.bdf\'\n']))
    # The mesh cards: GRDSET defaults, systems through points, grids and other systems,
    # scalar points, and every continuum and plot card with its blank and odd fields.
    write(out + '/bdf', 'mesh.bdf', SEPARATOR.join([
        b'mesh.bdf\nBEGIN BULK\nGRDSET                  5                                       7       123\n'
        b'CORD2R,5,,1.,2.,3.,1.,2.,4.,+A\n+A,1.,3.,3.\nCORD2C,6,5,0.,0.,0.,0.,0.,1.,+B\n+B,1.,0.,0.\n'
        b'CORD2S,7,,0.,0.,0.,0.,0.,1.,+C\n+C,1.,0.,0.\nCORD1R,8,1,2,3,9,1,2\n'
        b'GRID,1,0,0.,0.,0.\nGRID,2,0,0.,0.,1.\nGRID,3,0,1.,0.,0.\nGRID,4,6,2.,90.,1.\nGRID,5,7,2.,90.,90.\n'
        b'GRID,6,8,1.,2.,3.\nGRID,7,,1.,1.,1.\nGRID,8,,2.,1.,1.\nGRID,9,,2.,2.,1.\nGRID,10,,1.,2.,1.\n'
        b'GRID,1,,9.,9.,9.\nSPOINT,20,THRU,24\nSPOINT,30,31,,33\n'
        b'CQUAD4,1,1,1,2,3,4,0,.1,+D\n+D,,1,.2,,.3\nCTRIA3,2,1,1,2,3,30.,,,+E\n+E,,,.1,.2,.3\n'
        b'CQUAD8,3,1,1,2,3,4,5,6,+F\n+F,,8,1.,2.,3.,4.,15.,.5,+G\n+G,1\nCTRIA6,4,1,1,2,3,4,,6\n'
        b'CQUADR,5,1,1,2,3,4\nCTRIAR,6,1,1,2,3\nCQUAD,7,1,1,2,3,4,5,6,+H\n+H,7,8,9\nCQUAD,8,1,1,2,3,4,5,6,+I\n+I,7,8\n'
        b'CQUADX,9,1,1,2,3,4,5,6,+J\n+J,7,8,0\nCTRIAX6,10,4,1,2,3,4,5,6,+K\n+K,45.\nCTRIAX,11,1,1,2,3,4,5,6\n'
        b'CQUADX4,12,1,1,2,3,4,30.\nCQUADX8,13,1,1,2,3,4,5,6,+L\n+L,7,8,10.\nCTRAX3,14,1,1,2,3\nCTRAX6,15,1,1,2,3,4,5,6\n'
        b'CPLSTN3,16,1,1,2,3\nCPLSTN4,17,1,1,2,3,4\nCPLSTN6,18,1,1,2,3,4,5,6\nCPLSTN8,19,1,1,2,3,4,5,6,+M\n+M,7,8\n'
        b'CPLSTS3,20,1,1,2,3,,5.\nCPLSTS4,21,1,1,2,3,4\nCPLSTS6,22,1,1,2,3,4,5,6\nCPLSTS8,23,1,1,2,3,4,5,6,+N\n+N,7,8,9.\n'
        b'CHEXA,24,2,1,2,3,4,5,6,+O\n+O,7,8,9,10,1,2,3,4,5,6,+P\n+P,7,8,9,10\nCHEXCZ,25,2,1,2,3,4,5,6,+Q\n+Q,7,8\n'
        b'CPENTA,26,2,1,2,3,4,5,6,+R\n+R,7,,9,10,1,2,3,4,5,6\nCPENTCZ,27,2,1,2,3,4,5,6\n'
        b'CTETRA,28,2,1,2,3,4,5,6,+S\n+S,7,8,9,10\nCPYRAM,29,2,1,2,3,4,5,6,+T\n+T,7,8,9,10,1,2,3\n'
        b'CSHEAR,30,3,1,2,3,4\nPLOTEL,31,1,2\nPLOTEL3,32,1,2,3\nPLOTEL4,33,1,2,3,4\nPLOTEL6,34,1,2,3,4,5,6\n'
        b'PLOTEL8,35,1,2,3,4,5,6,7,8\nPLOTHEX,36,1,2,3,4,5,6,7,8\nPLOTTET,37,1,2,3,4\nPLOTPEN,38,1,2,3,4,5,6\n'
        b'PLOTPYR,39,1,2,3,4,5\nENDDATA\n']))
    # The property cards: shells with every material and fibre field, laminates (symmetric,
    # free-field plies with blank groups, ply ids, a shell and a laminate of one id), solids
    # with their systems, plane, shear, boundary and convection properties, and ids that
    # several cards share, on the elements that take them.
    write(out + '/bdf', 'props.bdf', SEPARATOR.join([
        b'props.bdf\nBEGIN BULK\nGRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,1.,1.,0.\nGRID,4,,0.,1.,0.\n'
        b'GRID,5,,0.,0.,1.\nGRID,6,,1.,0.,1.\nGRID,7,,1.,1.,1.\nGRID,8,,0.,1.,1.\n'
        b'CQUAD4,1,1,1,2,3,4\nCQUAD4,2,2,1,2,3,4\nCTRIA3,3,3,1,2,3\nCQUAD4,4,4,1,2,3,4\nCQUAD4,5,5,1,2,3,4\n'
        b'CHEXA,6,6,1,2,3,4,5,6,+A\n+A,7,8\nCHEXA,7,7,1,2,3,4,5,6,+B\n+B,7,8\nCQUADX4,8,8,1,2,3,4\n'
        b'CPLSTN3,9,9,1,2,3\nCSHEAR,10,10,1,2,3,4\nCQUAD4,11,11,1,2,3,4\nCQUAD4,12,0,1,2,3,4\n'
        b'PSHELL,1,4,.3,-1,2.,5,.9,.01,+C\n+C,0.,.2,6\nPSHELL,2,4,.25\nPSHELL,2,5,.5\n'
        b'PSHELL,12,100000012,.1,200000012\n'
        b'PCOMP,3,,.05,,,,,SYM,+D\n+D,7,.1,0.,YES,8,.2,45.,,+E\n+E,9,.3,90.\n'
        b'PCOMP,4,-1.,,,,,,\n,3,0.1\n,,,30.\n,4,,60.\n'
        b'PCOMPG,5,,,,,,,,+F\n+F,101,7,.1,0.,,,,,+G\n+G,102,8,.2,90.\nPCOMPG1,5,,,,,,,,+H\n+H,201,7,.4,15.\n'
        b'PSHELL,5,7,.1\nPCOMPS,6,2,,,,,,,+I\n+I,301,7,.5,0.,,,,,+J\n+J,302,8,.5,90.\n'
        b'PSOLID,7,7,-1\nPSOLCZ,7,7,3\nPSOLID,8,8,4\nPLSOLID,6,7\nPPLANE,9,9,.2,.01\n'
        b'PSHEAR,10,7,.05,.1,1.,2.\nPLPLANE,11,7,,,.5\nPHBDY,12,2.5\n'
        b'PCONV,13,7,,.25\nPCONV,14,7,1\nPCONV,14,8\nPCOMP,-2147483647\n'
        b'ENDDATA\n']))
    # The line, connector, scalar, mass and rigid element cards and their property cards:
    # BAROR and BEAMOR defaults, pin flags and offsets, bushes with and without GB, fasteners,
    # every weld form (element and grid patches, a missing element, unknown forms), grounded
    # springs on scalar points no SPOINT names, masses, every rigid element, and bar, beam,
    # section, rod, tube, bush, gap and scalar property cards with stations.
    write(out + '/bdf', 'lines.bdf', SEPARATOR.join([
        b'lines.bdf\nBEGIN BULK\nGRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,1.,1.,0.\nGRID,4,,0.,1.,0.\n'
        b'GRID,5,,0.,0.,1.\nGRID,6,,1.,0.,1.\nGRID,7,,1.,1.,1.\nGRID,8,,0.,1.,1.\n'
        b'CQUAD4,100,1,1,2,3,4\nCTRIA3,101,1,5,6,7\n'
        b'CBAR,1,,1,2,0.,1.,0.,,+A\n+A,123,456,0.,0.,.1,0.,.1,0.\nBAROR,,7,,,3\nCBAR,2,,2,3\n'
        b'BAROR,,,,,1.,,3.\nCBAR,3,,3,4,5.\nBEAMOR,,8,,,0.,0.,1.\nCBEAM,4,,4,5\nCBEAM,5,8,5,6,7,,,,+B\n+B,12,,,,,,,,+C\n+C,1,2\n'
        b'CBEND,6,9,1,2,0.,0.,1.\nCGAP,7,10,1,2,,,,5\nCBUSH,8,11,1,2\nCBUSH,9,11,1,2,3\nCBUSH,10,11,1\n'
        b'CBUSH,11,11,1,2,,,,,.25,,+D\n+D,1.,2.,3.\nCBUSH1D,12,12,1,2\nCROD,13,13,1,2\nCONROD,14,1,2,4,2.,0.\n'
        b'CTUBE,15,14,1,2\nCVISC,16,15,1,2\nCFAST,17,16,PROP,,,3,1,2\nCFAST,18,16,PROP,,,,1,2\nCFAST,19,16\n'
        b'CWELD,20,17,7,ELEMID,,,,,+E\n+E,100,101\nCWELD,21,17,7,GRIDID,,,QQ,,+F\n+F,1,2,3,4,5,6,7,8,+G\n'
        b'+G,1,2,3,4,5,6,7,8\nCWELD,22,17,7,GRIDID,1,,T,,+H\n+H,1,2,3\nCWELD,23,17,,ALIGN,1,2\n'
        b'CWELD,24,17,3,PARTPAT\nCWELD,25,17,3,ODD\nCWELD,26,17,3,GRIDID,,,XY\n'
        b'CELAS1,30,,1,1,2,1\nCELAS2,31,100.,5,1,,,.02,.5\nCELAS3,32,40,201,202\nCELAS4,33,5.,203\n'
        b'CDAMP1,34,,1,1,2,2\nCDAMP2,35,.5,1,1\nCDAMP3,36,41,204,205\nCDAMP4,37,.2,206,0\nCDAMP5,38,,1,2\n'
        b'CMASS1,39,,1,3\nCMASS2,40,2.,1,1\nCMASS3,41,42,207\nCMASS4,42,2.5,208\n'
        b'CONM2,43,1,0,2.,0.,0.,1.,,+I\n+I,1.,.1,2.,.2,.3,3.\nCONM2,44,2,5,2.,0.,0.,1.\n'
        b'CONM1,45,3,,1.,2.,3.,4.,5.,+J\n+J,6.,7.,8.,9.,10.,11.,12.,13.,+K\n+K,14.,15.,16.,17.,18.,19.,20.,21.\n'
        b'RBE2,50,1,123456,2,3,4,1.2E-5\nRBE3,51,,5,123,1.,123,1,2,+L\n+L,3,4,2.,123,6,UM,7,123,+M\n'
        b'+M,ALPHA,1.E-5\nRBE1,52,1,123,2,456\nRBE1,53,1,123456,,,,,+N\n+N,UM,2,123,3,456\n'
        b'RROD,54,1,2,3\nRBAR,55,1,2,123456\nRJOINT,56,1,2,12345\nRTRPLT,57,1,2,3,123,123,123\n'
        b'RSPLINE,58,.1,1,2,,3,123\n'
        b'PBAR,1,2,8.,10.67,2.67,7.324,,,+O\n+O,1.,2.,-1.,2.,1.,-2.,-1.,-2.,+P\n+P,.8,.9,.1\n'
        b'PBARL,1,2,,BAR,,,,,+Q\n+Q,1.,3.,.25\nPBARL,3,2,,DBOX,,,,,+R\n+R,1.,2.,3.,4.,5.,6.,7.,8.,+S\n+S,9.,10.,11.,12.,.1\n'
        b'PBEAM,8,2,1.,2.,3.,,4.,,+T\n+T,,,,,,,,,+U\n+U,YES,1.,5.,6.,7.,,8.,,+V\n+V,,,,,,,,,+W\n+W,.5,.6,,,,,,,+X\n'
        b'+X,,,,,1.5,2.5\nPBEAML,9,2,,I,,,,,+Y\n+Y,1.,2.,3.,4.,5.,6.,.1,,+Z\n+Z,1.,2.,3.,4.,5.,6.,7.,.2\n'
        b'PBEAML,7,2,,NOSUCH,,,,,+a\n+a,1.,3.\nPROD,13,4,.5\nPTUBE,14,2,2.,.1,,3.\nPTUBE,12,2,2.,.1\n'
        b'PBUSH,11,K,1.,2.,3.,4.,5.,6.,+b\n+b,B,2.,,,,,,+c\n+c,GE,.1,,,,,,+d\n+d,RCV,.5,,.7\n'
        b'PGAP,10,.1,2.,1000.\nPDAMP,41,.5,12,.6\nPMASS,42,1.5\nPELAS,40,1000.,,,30,10.\n'
        b'PVISC,15,1.,2.,,16,3.,4.\nPFAST,16,.3,,,1.,2.,3.,4.,+e\n+e,5.,6.,.7,.01\nPWELD,17,2,.4\n'
        b'PSHELL,1,2,.1\nMAT1,2,2.1E5,,.3\nMAT1,4,2.1E5,,.3\nENDDATA\n']))
    write(out + '/bdf', 'heat.bdf', SEPARATOR.join([
        b'heat.bdf\nBEGIN BULK\nGRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nGRID,3,,1.,1.,0.\nGRID,4,,0.,1.,0.\n'
        b'GRID,5,,0.,0.,1.\nGRID,6,,1.,0.,1.\nGRID,7,,1.,1.,1.\nGRID,8,,0.,1.,1.\n'
        b'CQUAD4,1,1,1,2,3,4\nCHEXA,2,2,1,2,3,4,5,6,+A\n+A,7,8\nCQUADX4,3,3,1,2,3,4\n'
        b'CHBDYE,1,1,1\nCHBDYE,10,2,6\nCHBDYE,11,3,2\nCHBDYE,12,99,1\nCHBDYE,13,2,9\n'
        b'CHBDYG,20,,AREA4,,,3,,,+B\n+B,5,6,7,8\nCHBDYG,21,,REV,,,,,,+C\n+C,1,2,3\nCHBDYG,22,,AREA8,,,,,,+D\n+D,1,2\n'
        b'CHBDYG,23,,NONE\nCHBDYP,30,4,LINE,,,1,2,,,,3\nCHBDYP,31,4,POINT,,,1\nCHBDYP,32,4,ODD,,,1,2\n'
        b'CONV,20,2,,,8\nCONV,21,2,3,4,5,6,,7\nRADBC,8,.5,3,20\nRADBC,8,.5,,21\nRADBC,8,.25,,30\nRADBC,8,.5,,99\n'
        b'RADBC,8,.5,,-1\nPCONV,2,1\n'
        b'$UGSPE  NODSRF  2       0\nCGAP,40,5,1,2\nCGAP,41,5,3,4\nCGAP,42,5,1,2\n'
        b'$UGSPE  NODSRF  4       1       5       6       7       8\nCGAP,43,5,1,2\n'
        b'$UGSPE  NODSRF  9\nCGAP,44,5,1,2\nPGAP,5,.1\n'
        b'PSHELL,1,1,.1\nPSOLID,2,1\nPLSOLID,3,1\n'
        b'MAT1,1,,80.,.25,7.8,1.-5,20.,.02,+E\n+E,300.,250.,100.\nMAT4,1,45.,460.\nMAT5,1,1.,2.,3.,4.,5.,6.,500.\n'
        b'MAT2,2,11.,12.,13.,22.,23.,33.,1.5,+F\n+F,1.,2.,3.\nMAT3,3,10.,20.,0.,.1,.2,.3,2.,,,7.\n'
        b'MAT8,8,100.,10.,.3,5.\nMAT9,9,1.,2.,3.,4.,5.,6.,7.,+G\n+G,8.,9.,10.,11.,12.,13.,14.,15.,+H\n+H,16.\n'
        b'MAT10,10,2.2+9,0.,1480.\nMAT11,11,1.,2.,3.\nMATHP,20,.2,.05\nRADM,1,.5,.8\n'
        b'MATT1,1,11,,12\nMATT2,2,11\nMATT3,3,11\nMATT4,1,11\nMATT5,1,11\nMATT8,8,11\nMATT9,9,11\n'
        b'MATCID,5,1,THRU,2000000000,BY,0\nMATCID,0,2\nMATCID,0,-3\n'
        b'TABLEM1,11,,,,,,,,+I\n+I,0.,1.,10.,2.,ENDT\nTABLEM2,12,5.,,,,,,,+J\n+J,0.,1.\n'
        b'TABLEM3,13,1.,0.,,,,,,+K\n+K,0.,1.,ENDT\nTABLES1,14\nENDDATA\n']))
    write(out + '/bdf', 'loads.bdf', SEPARATOR.join([
        b'loads.bdf\nSOL 103\nCEND\nSUBCASE 1\nSPC = 9\nLOAD = 10\nMPC = 5\nSET 3 = 1 THRU 4, 2\nBEGIN BULK\n'
        b'GRID,1,,0.,0.,0.,,123\nGRID,2,,1.,0.,0.\nGRID,3,,1.,1.,0.\nGRID,4,,0.,1.,0.\n'
        b'GRID,5,,0.,0.,1.\nGRID,6,,1.,0.,1.\nGRID,7,,1.,1.,1.\nGRID,8,,0.,1.,1.\n'
        b'CORD2C,4,,0.,0.,0.,0.,0.,1.,+Z\n+Z,1.,0.,0.\n'
        b'CQUAD4,1,1,1,2,3,4\nCHEXA,2,2,1,2,3,4,5,6,+A\n+A,7,8\nCBAR,3,3,1,2,0.,1.,0.\nCQUADX4,4,4,1,2,6,5\n'
        b'CHBDYE,9,2,6\nPSHELL,1,1,.1\nPSOLID,2,1\nPBAR,3,1,1.\nPLSOLID,4,1\nMAT1,1,1.,,.3\n'
        b'FORCE,1,1,4,2.,1.,1.,0.\nFORCE,1,99,0,1.,1.\nMOMENT,1,2,0,1.,0.,0.,1.\nFORCE1,1,3,1.,1,1\n'
        b'FORCE2,1,4,1.,1,2,1,4\nMOMENT2,1,4,1.,1,2,3,3\nGRAV,2,4,9.81,0.,0.,-1.\nRFORCE,2,3,0,1.,0.,0.,1.,,.5\n'
        b'PLOAD,3,1.,1,2,3,4\nPLOAD,3,1.,1,2,99\nPLOAD1,3,3,FZ,FR,0.,1.,1.,2.\nPLOAD1,3,1,MXE,LE,0.,1.\n'
        b'PLOAD2,3,2.,1,THRU,2000000000\nPLOAD2,3,2.,1,2,,3\nPLOAD4,4,2,5.,,,,1,3\nPLOAD4,4,2,5.,,,,5,2\n'
        b'PLOAD4,4,1,1.,2.,3.,4.,,,4,0.,0.,1.\nPLOAD4,4,1,1.,,,,THRU,-5\nPLOADX1,4,4,1.,2.,1,2\nPLOADX1,4,4,1.,,6,1\n'
        b'TEMPD,5,20.\nTEMP,5,1,30.,2,40.,,7\nQBDY1,6,1.,9\nQBDY2,6,9,1.,2.,3.,4.,5.,6.,7.,8.\nQBDY3,6,1.,1,9\n'
        b'QVOL,6,2.,1,2,THRU,2147483647\nQVOL,6,2.,,1,2,3,99\nSLOAD,6,1,5.,2,6.\n'
        b'LOAD,10,2,3,1,.5,10,1.,2,1.,99\nLOAD,11,1.\nLOAD,12,x,1.,1\nLOAD,10,1.,1.,10\n'
        b'SPC,1,1,123,0.,2,456,.5\nSPCD,1,3,3,.25\nSPC1,3,123456,4,THRU,2147483647\nSPC1,3,0,1,2,,3\nSPC1,-1,1,5\n'
        b'SUPORT,5,12,6\nSPCADD,9,1,3,77,9\nSPCADD,x\nMPC,1,1,1,0.,2,3,1.,+M\n+M,,3,2,-1.,4,,2.\n'
        b'MPC,2,5,1,0.\nMPC,3,99,1,1.,6,0,2.\nMPCADD,5,1,3,5\nCYSYM,6\n'
        b'PARAM,POST,-1\nPARAM,PRTMAXIM,YES\nPARAM,UNITSYS,KGF-MM-K\nPARAM,INREL,-1\nPARAM,COUPMASS,-1\n'
        b'PARAM,WTMASS,.00259\nPARAM,SIGMA,5.67-8\nPARAM,TABS,273.15\nPARAM,AUTOSPC,YES\nPARAM\n'
        b'EIGRL,1,,,10\nEIGRL,2,1.,100.,5,,20,,MAX\nNLPARM,1,0,,,,,,YES\n'
        b'SET1,7,1,THRU,2000000000\nSET1,7,4,3\nSET1,8,2,2\n'
        b'BCBODY,3,3D,DEFORM,12\nBCPROP,4,1,ABC,7,,9\nBCPARA,0,NBODIES,4,ERROR,.05\n'
        b'$HMNAME COMP                   1"upper skin"\n$HMNAME COMP                   2"unclosed\nCBARAO,1,1\nENDDATA\n']))

    # ANSYS input files: the sample archives, and a file of the forms they lack (commands
    # split at '$', quotes, comments, parameters, loops, the short element block with its
    # continuation lines, command elements, component ranges, real constants, rotated nodes).
    ansys = os.path.join(testdata, 'ansys')
    for name in sorted(os.listdir(ansys)) if os.path.isdir(ansys) else []:
        if name.lower().endswith('.cdb'):
            write(out + '/cdb', name, read(os.path.join(ansys, name)))
    write(out + '/cdb', 'forms.cdb',
          b'/PREP7\nC*** a comment\n*SET,N1,2$*set,S,1.5D0\n*SET,T,\'a,b\'\nET,1,185\nKEYOPTION,1,3,2\n'
          b'ET,2,SOLID186\nET,3,181\nnblock,6,solid\n(3i8,6e16.9)\n'
          b'       1       0       0 0.000000000E+00 0.000000000E+00 1.000000000E+00 0.0 0.0 90.0\n'
          b'       2       0       0 1.0\n       3       0       0 1.0             1.0\n'
          b'       4       0       0 0.0             1.0\n       5\n       6\n       7\n       8\n'
          b'-1 ! end of nblock command\nN,9,2,0,0$N,R5.3,LOC,10,,,2,1,0\nN,R5.0,ANG,10,0,0,45\n'
          b'*DO,I,1,3\nN,99\n*ENDDO\nTYPE,1\nEN,20,1,2,3,4,5,6,7,8\nE,2,9,10,3,6,9,10,7\n'
          b'TYPE,2\nE,1,2,3,4,5,6,7,8\nEMORE,9,10\nEN,R5.0,ATTR,4,1,3,1,30,0\nEN,R5.0,,1,2,3,4\n'
          b'EBLOCK,10,,2\n(15i8)\n      40       3       1       1       0       1       2       3       4\n'
          b'       0       3\n      41       3       1       1       0       5       6       7       7\n      -1\n'
          b'EBLOCK,19,SOLID\n(19i8)\n       1       1       1       1       0       0       0       0       8'
          b'       0      50       1       2       3       3       5       6       7       7\n      -1\n'
          b'CMBLOCK,NSET,NODE,       4\n(8i10)\n         1        -4         7        -2\n'
          b'CMBLOCK,ESET,ELEM,       0\nCMBLOCK,EALL,ELEM,       2\n(8i10)\n        20       -50\n'
          b'RLBLOCK,       1,       1,      12,       7\n(2i8,6g16.9)\n(7g16.9)\n'
          b'       1       8 0.1 0.2 0.3 0.4 0.5 0.6\n 0.7 0.8\n'
          b'/TITLE, a title\n/STITLE,1,sub\nANTYPE,MODAL\nANTYPE,3\nFOO,1,2\nFINISH\n')
    # The single-line commands: systems, real constants, target shapes, sections, tables,
    # units, materials, selections, components, restraints, loads, constraints and solutions.
    write(out + '/cdb', 'commands.cdb',
          b'/PREP7\n/COM, Elements for Body 3 Wheel\nET,1,185\nET,2,63\nET,3,181\nET,4,21\nKEYOPT,4,3,0\n'
          b'LOCAL,11,1,1,2,3,10,20,30\nLOCAL,R5.0,LOC,12,0,1,2,3\nCSYS,5\nCSYS,0\nESYS,11\n'
          b'R,1,2.0,0,0,0\nRMORE,1,2,3\nR,2,0.1,TEXT\nR,R5.0,3,,2,1.0,2.0\n'
          b'N,1,0,0,0\nN,2,1,0,0\nN,3,1,1,0\nN,4,0,1,0\nN,5,0,0,1\nN,6,1,0,1\nN,7,1,1,1\nN,8,0,1,1\n'
          b'*DIM,T,TABLE,3,1,1\n*PREAD,T\n0 1 2 3\n0 10 20 30\nEND\n*DIM,A,ARRAY,2\n'
          b'TYPE,1\nE,1,2,3,4,5,5,5,5\nTSHAP,TRIA\nE,1,2,3\nTSHAP,TRI6\nE,1,2,3,4,5,6\nTSHAP,QUAD\n'
          b'E,1,2,3,4\nTSHAP\nTYPE,2\nREAL,1\nE,1,2,3,4\nTYPE,3\nSECNUM,2\nE,5,6,7,8\nTYPE,4\nE,1\n'
          b'NSEL,S,NODE,,1,3\nNSEL,R,NODE,,2,8,2\nNSEL,INVE\nCM,NC,NODE\nESEL,S,MAT,,1\nESEL,A,TYPE,,2\n'
          b'ESEL,U,ELEM,,NC\nESEL,S,ELEM,,1,9999999\nCM,EC,ELEM\nESEL,NONE\n'
          b'/UNITS,BFT\n/UNITS,USER,1,2,3,4,5,6\nEMUNIT,MKS\n'
          b'SECTYPE,2,SHELL,,Plate\nSECBLOCK,2\n0.25,0,45.0,3\n0.5,7,0.0,5\n'
          b'SECTYPE,5,BEAM,HREC\nSECDATA,1,2,3,4,5,6\nSECTYPE,6,BEAM,ASEC\nSECDATA,1,2,3,4,5,6,7,8,9,10\n'
          b'MPTEMP\nMPTEMP,1,20,100\nMPDATA,EX,1,1,2.0E5,1.9E5\nMP,EX,2,1\nMP,EY,2,2\nMP,NUXY,2,0.3\n'
          b'MP,EX,3,10,0.5\nMPTEMP,R5.0,1,1,0.0\nMPDATA,R5.0,1,DENS,4,1,7.8\n'
          b'CSYS,11\nNROTAT,2,4\nCSYS,0\nD,ALL,ALL\nD,8,UZ,%T%\nD,7,UX,1.0,2.0\nM,5,UX\nM,R5.0,6,UY\n'
          b'CP,R5.0,1,7,UY,1,2,3\nCP,R5.0,1,7,UY,4\nCE,1,0.5,1,UX,1.0,2,UY,-1.0\nCE,HIGH,,3,UZ,2.0\n'
          b'CECMOD,1,0.75\nCE,R5.0,DEFI,2,4,0.0\nCE,R5.0,,5,ROTX,3.0,6,ROTY,4.0\nCMSOPT,FIX,10,1.0,100.0\n'
          b'F,4,FX,10.0\nF,ALL,HEAT,1.0\nOUTPR,ALL\nOUTRES,NSOL\nANTYPE,MODAL\nSOLVE\nF,5,FY,2.0,1.0\n'
          b'SOLVE\nFINISH\n')

    # PERMAS decks: named files (the deck first). No PERMAS sample is public with a licence:
    # generated decks reach every statement the library reads, continuations, quotes,
    # comments, includes (one that includes itself) and every set rule.
    permas_mesh = (b'$ENTER COMPONENT NAME = C1\n$STRUCTURE\n$COOR NSET = \'top Nodes\'\n'
                   b'1 0.0 0.0 0.0\n2 1.0 0.0 0.0 ! comment\n3 1.0 1.0 0.0\n4 0.0 1.0 0.0\n5 0.0 0.0 1.0\n'
                   b'6 1.0 0.0 1.0\n7 1.0 1.0 1.0\n8 0.0 1.0 1.0\n9 0.5 0.0 0.0\n10 1.0 0.5 0.0\n'
                   b'$ELEMENT TYPE = HEXE8 ESET = SOLID\n1 1 2 3 4\n  & 5 6 7 8\n'
                   b'$ELEMENT TYPE = TET10\n2 1 9 2 10 3 4 5 6 7 8\n$ELEMENT TYPE = TRIMS6\n3 1 9 2 10 3 4\n'
                   b'$ELEMENT TYPE = QUAD4\n4 1 2 3 4\n$ELEMENT TYPE = MYTYPE ESET = OTHER\n5 1 2 3\n'
                   b'$ESET NAME = C RULE = BOOLEAN\nSOLID AND NOT OTHER\n$ESET NAME = ALLE RULE = ALL\n'
                   b'$NSET NAME = R RULE = RANGE\n2 6\n$NSET NAME = U RULE = BOOLEAN\nR XOR \'top Nodes\'\n'
                   b'$NSET NAME = ITEMS\n1, 2 3\n$END STRUCTURE\n$EXIT COMPONENT\n')
    write(out + '/permas', 'mesh.dat', b'mesh.dat\n' + permas_mesh)
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    packed = packer.compress(b'$ELEMENT TYPE = QUAD4\n3 1 2 3 9\n') + packer.flush()
    write(out + '/permas', 'includes.dat', SEPARATOR.join([
        b'deck.dat\n$INCLUDE FILE = \'nodes.dat\'\n9 0.5 0 0\n$INCLUDE FILE = elems.dat\n'
        b'$INCLUDE FILE = \'quads.dat.gz\'\n$INCLUDE FILE = \'nodes.dat\'\n',
        b'nodes.dat\n$COOR\n1 0 0 0\n2 1 0 0\n3 0 1 0\n',
        b'ELEMS.DAT\n$ELEMENT TYPE = TRIA3\n1 1 2 3\n$ELEMENT TYPE = PLOTL2\n2 1 9\n',
        b'quads.dat.gz\n' + packed]))
    # An included file whose last statement includes it again (left at its end while that
    # statement's continuation lines were sought), and a cycle of two such files.
    write(out + '/permas', 'last_line_includes.dat', SEPARATOR.join([
        b'deck.dat\n$INCLUDE FILE = \'nodes.dat\'\n$INCLUDE FILE = a.dat\n$ELEMENT TYPE = PLOTL2\n1 1 2\n',
        b'nodes.dat\n$COOR\n1 0 0 0\n2 1 0 0\n$INCLUDE FILE = \'nodes.dat\'\n',
        b'A.DAT\n$INCLUDE FILE = b.dat', b'B.DAT\n$INCLUDE FILE = a.dat\n']))
    for name, deck in (('self.dat', b'self.dat\n$COOR\n1 0 0 0\n$INCLUDE FILE = \'self.dat\'\n'),
                       ('include_syntax.dat', b'include_syntax.dat\n$INCLUDE FILE\n$INCLUDE NAME = x\n')):
        write(out + '/permas', name, deck)
    # Systems, properties and result blocks: every result layout the library parses.
    write(out + '/permas', 'results.dat', b'results.dat\n' + permas_mesh.replace(b'$END STRUCTURE', (
        b'$PARAMETER\nANALYSIS = STATIC\n$RSYS CYL\n10 1 : 2 : 3\n$ROTB\n1 1 : 2 : 3\n$ROTB RSYS = 10\nR\n'
        b'$NTRSYS NAME = N1 RULE = RANGE\n1 5 : 10\n$GEODAT SHELL CONT = THICK\nG1 2.0\n'
        b'$ELPROP\nSOLID MATERIAL = STEEL\n4 GEODAT = G1\n$SITUATION NAME = S\nC1 LOADING = L\n'
        b'$END STRUCTURE')) +
        b'$DATA DISP NCOL = 6 TIME = 1.0 RSYS = N1\n1 1 2 3 4 5 6\n2 1 2\n'
        b'$DATA REAK NCOL = 6 FREQUENCY = 2.5 MODE = 2 DATTYPE = COMPLEX RSYS = ROTB\n1 ' + b' '.join(b'%d' % i for i in range(18)) + b'\n'
        b'$DATA X_ELSTRESS ELTYPE = QUAD4 NCOL = 10 TIME = 1.0\n4 1 2 3 4 5 6 7 8 9 10\n'
        b'$DATA X_ELSTRESS ELTYPE = TET10 NCOL = 60 TIME = 1.0\n2 ' + b' '.join(b'%d' % i for i in range(60)) + b'\n'
        b'$DATA STRESSRES ELTYPE = QUAD4 NCOL = 8 LD.SCAL.FAC. = 0.5\n4 1 2 3 4 5 6 7 8\n'
        b'$DATA CASYS COLUMN = 2 NCOL = 3\n1 1 0 0\n$DATA ELSE NCOL = 1\n1 0.5\n')
    # Element systems: orientation points, frames by nodes and by points in a system, and a
    # BEAM geodat with PREF; one bad line.
    write(out + '/permas', 'elsys.dat', b'elsys.dat\n' + permas_mesh.replace(b'$END STRUCTURE', (
        b'$RSYS\n5 1 0 0 : 2 0 0 : 1 1 0\n$GEODAT BEAM CONT = AREA PREF\nB1 1 : 0 0 1\n$ELPROP\nSOLID GEODAT = B1\n'
        b'$ELSYS PREF\n2 0. 0. 10.\n3 7\nSOLID 0 0 1 : 5\n$ELSYS POINTS\n2 1 : 2 : 5\n4 1 : 2\n'
        b'$ELSYS REFSYS\n2 0 0 0 : 1 0 0 : 0 1 0 : 5\n4 0 0 : 1 1 : 5\n$ELSYS RSYS\n1 5\n'
        b'$ELSYS PREF\nNOSUCH 1\n$END STRUCTURE')))
    write(out + '/permas', 'circular.dat', b'circular.dat\n$COOR\n1 0 0 0\n2 1 0 0\n$ELEMENT TYPE = PLOTL2\n'
          b'1 1 2\n$ESET NAME = P RULE = BOOLEAN\nQ OR Q\n$ESET NAME = Q RULE = BOOLEAN\nP AND P\n')

    # Keyword decks: named files (the deck first), see splitNamedFiles of FuzzSupport.h; the
    # samples too large for seeds give the first cards of each keyword instead.
    lsdyna = os.path.join(testdata, 'lsdyna')
    for name in sorted(os.listdir(lsdyna)) if os.path.isdir(lsdyna) else []:
        if name.lower().endswith(('.k', '.key')):
            data = read(os.path.join(lsdyna, name))
            if len(data) > MAX_SEED_BYTES:
                kept, count = [], 0
                for line in data.split(b'\n'):
                    count = 0 if line.startswith(b'*') else count + 1
                    if count < 30:
                        kept.append(line)
                data = b'\n'.join(kept[:1500])
            write(out + '/dynakey', name, name.encode() + b'\n' + data)
    # keyfile.key with the two files it includes (the second holds an encrypted block), and a
    # deck with empty lines before its first keyword, an encrypted block and includes of what
    # cannot be read.
    keyfiles = [os.path.join(lsdyna, n) for n in ('keyfile.key', 'keyfile_include1.key', 'keyfile_include2.key')]
    if all(os.path.isfile(f) for f in keyfiles):
        write(out + '/dynakey', 'keyfile-whole.key',
              SEPARATOR.join(os.path.basename(f).encode() + b'\n' + read(f) for f in keyfiles))
    write(out + '/dynakey', 'leading-blanks.k', SEPARATOR.join([
        b'deck.k\n\n   \n$ comment\n\n*KEYWORD\n*INCLUDE\nmissing.k\n*INCLUDE\n.\n*NODE\n1,0,0,0\n2,1,0,0\n'
        b'-----BEGIN PGP MESSAGE-----\n\x85\x02\xff\n-----END PGP MESSAGE-----\n*ELEMENT_BEAM_SCALAR\n1,1,1,2\n'
        b'1.0,2.0,0,0\n*INCLUDE\nenc.k\n*END\n',
        b'enc.k\n\n*NODE\n3,0,1,0\n-----BEGIN PGP MESSAGE-----\nno end line\n']))
    write(out + '/dynakey', 'includes.k', SEPARATOR.join([
        b'deck.k\n*KEYWORD\n*TITLE\na generated deck\n*DEFINE_TRANSFORMATION\n         7\n'
        b'ROTATE           0.0       0.0       1.0       1.0       0.0       0.0      90.0\n'
        b'TRANSL           0.0       0.0       5.0\nSCALE            2.0       2.0       2.0\n'
        b'*INCLUDE_TRANSFORM\nsub\\part.k\n       100       100        10        20         0         0         0\n'
        b'        50\n       1.0       1.0       1.0       1.0\n         7\n'
        b'*NODE\n       1             0.0             0.0             0.0       0       0\n'
        b'2,1.0,0.0,0.0,2.0000000000000001,4\n       3             1.0             1.0             0.0       7       0\n'
        b'       4             0.0             1.0             0.0\n       5             0.0             0.0             1.0\n'
        b'*ELEMENT_SOLID\n      10       1       1       2       3       4       5       5       5       5\n'
        b'      11       1\n       1       2       3       4       5       1       2       3       4       5\n'
        b'*ELEMENT_SOLID_H20\n      12       1\n       1       2       3       4       5       1       2       3       4       5\n'
        b'       1       2       3       4       5       1       2       3       4       5\n'
        b'*ELEMENT_SHELL_THICKNESS\n      20       2       1       2       3       3       4       5       0       0\n'
        b'       0.1       0.1       0.1       0.1\n*ELEMENT_TSHELL\n      21       2       1       2       3       4       5       1       2       3\n'
        b'*ELEMENT_BEAM_ORIENTATION\n      30       3       1       2       3       1       7       0       4\n 0.0 1.0 0.0\n'
        b'*ELEMENT_DISCRETE\n      31       3       1       0\n*ELEMENT_SEATBELT\n      32       3       1       2\n'
        b'*ELEMENT_PLOTEL\n      33       1       2\n*ELEMENT_MASS\n      40       1             2.5\n'
        b'*ELEMENT_INERTIA\n      41       2       0\n       1.0       2.0       3.0       4.0       5.0       6.0\n'
        b'*ELEMENT_SPH\n       3       4             2.5\n'
        b'*PART\nsolid\n         1         1         1\nshell\n         2         2         2\n'
        b'*SECTION_SOLID\n         1\n*SECTION_SHELL_TITLE\nplate\n         2         2       0.0      10.0       0.0       0.0         1\n'
        b'       0.5       0.5       0.5       0.5       1.0\n 0 45 90\n 0 45 90\n'
        b'*SECTION_BEAM\n         3\n\n*MAT_ELASTIC\n         1   7.8e-09    210000       0.3\n'
        b'*MAT_ELASTIC_PLASTIC_THERMAL\n         2\n*END\n*NODE_RIGID_SURFACE\n       9             1.0             1.0             1.0\n',
        b'part.k\n*NODE\n       1             2.0             0.0             0.0\n'
        b'       2             3.0             0.0             0.0\n*ELEMENT_SHELL\n       1       1       1       2       2       1\n'
        b'*INCLUDE\nPART.K\n*INCLUDE\nmissing.k\n']))
    # Sets of every form, constraints, loads, coordinate systems and curves, partly from an
    # included file with offsets and a transformation.
    write(out + '/dynakey', 'sets.k', SEPARATOR.join([
        b'deck.k\n*KEYWORD\n*NODE\n       1             0.0             0.0             0.0\n'
        b'       2             1.0             0.0             0.0\n       3             1.0             1.0             0.0\n'
        b'       4             0.0             1.0             0.0\n       5             0.0             0.0             1.0\n'
        b'       6             1.0             0.0             1.0\n       7             1.0             1.0             1.0\n'
        b'       8             0.0             1.0             1.0\n'
        b'*ELEMENT_SHELL\n       1       1       1       2       3       4\n       2       1       5       6       7       8\n'
        b'*ELEMENT_SOLID\n       1       2       1       2       3       4       5       6       7       8\n'
        b'*ELEMENT_BEAM\n       3       3       1       5\n*ELEMENT_DISCRETE\n       4       3       2       6\n'
        b'*SET_NODE_LIST_TITLE\nbase\n         1\n         1         2         0         3\n        99\n'
        b'*SET_NODE_LIST_GENERATE\n         2\n         1 2147483647\n'
        b'*SET_NODE_GENERAL\n         3\nALL\nDNODE              1         2\nPART               2\nBOX                1\n'
        b'*SET_NODE_COLUMN\n         4\n*SET_PART_LIST\n         5\n         1         2\n'
        b'*SET_PART_LIST_GENERATE_TITLE\nall parts\n         6\n-999999999 999999999\n'
        b'*SET_SHELL_LIST\n         7\n         1         2        77\n*SET_SHELL_LIST_GENERATE\n         8\n         1         9\n'
        b'*SET_SOLID_GENERAL\n         9\nPART               1\n     ELEM         1\nDELEM              1\n'
        b'*SET_BEAM_GENERATE\n        10\n         1         5\n*SET_DISCRETE_GENERAL\n        11\nALL\n'
        b'*SET_TSHELL_GENERAL\n        12\nDBOX\n*SET_SOLID\n        13\n         1\n*SET_SHELL_LIST\n         5\n         1\n'
        b'*INCLUDE_TRANSFORM\nbc.k\n         0         0         0         0       100         0        20\n'
        b'         0\n       1.0       1.0       1.0       1.0\n         7\n'
        b'*DEFINE_TRANSFORMATION\n         7\nROTATE           0.0       0.0       1.0       0.0       0.0       0.0      90.0\n'
        b'*BOUNDARY_SPC_NODE\n         3         0         1         0         1\n        99         0         1\n'
        b'*BOUNDARY_SPC_SET_ID\n         1first\n         1         5         1         1         1         0         0         0\n'
        b'*BOUNDARY_SPC\n         4\n'
        b'*LOAD_NODE_POINT\n         4         1         7     100.0\n         5         6         3       2.5         5\n'
        b'         6         4         7       1.0\n         6         9         7       1.0\n'
        b'*LOAD_NODE_SET\n         1         3         7      -5.0\n*LOAD_NODE\n         2         7         3       0.5\n'
        b'*CONSTRAINED_LINEAR\n         3\n         1         0         1         0         0         0         0       1.0\n'
        b'         2         0         1         0         0         0         0      -1.0\n'
        b'         4         0         0         0         0         0         0       1.0\n*CONSTRAINED_LINEAR\n         0\n'
        b'*DEFINE_COORDINATE_NODES\n         5         1         2         4\n        13         1         2         3\n'
        b'*DEFINE_COORDINATE_VECTOR\n         6       1.0       0.0       0.0       0.0       1.0       0.0\n'
        b'*DEFINE_COORDINATE_SYSTEM_TITLE\nnamed\n         8\n'
        b'*DEFINE_CURVE\n         7         0       2.0       0.0       1.0       0.5\n'
        b'                 1.0                10.0\n                 0.0                 0.0\n'
        b'*DEFINE_CURVE\n         3\n*DEFINE_CURVE\n         8\n*TITLE\nsets and loads\n*END\n',
        b'bc.k\n*SET_NODE_LIST\n         1\n         4         5\n*BOUNDARY_SPC_SET\n         1         0         0         1\n'
        b'*DEFINE_COORDINATE_SYSTEM\n         5       0.0       0.0       0.0       1.0       0.0       0.0\n'
        b'       0.0       1.0       0.0\n*DEFINE_COORDINATE_NODES\n         9         1         2         3\n*END\n']))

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

    # Fluent: the small samples, and generated cases in every encoding and byte order (the
    # larger samples are too large to be seeds).
    fluent = os.path.join(testdata, 'fluent')
    for name in sorted(os.listdir(fluent)) if os.path.isdir(fluent) else []:
        if name.endswith(('.cas', '.msh', '.dat')):
            write(out + '/fluent', name, read(os.path.join(fluent, name)))
    for encoding in (0, 2, 3):
        write(out + '/fluent', 'block-%d.cas' % encoding, fluent_block(2, 2, 1, encoding))
    write(out + '/fluent', 'block-big.cas', fluent_block(2, 1, 1, 3, '>'))
    write(out + '/fluent', 'mixed.cas', fluent_block(2, 1, 1, 2, '<', [4, 7]))
    write(out + '/fluent', 'mixed-trees.cas', fluent_block(2, 1, 1, 0, '<', [7, 0], True))
    for encoding in (0, 2, 3):
        write(out + '/fluent', 'block-data-%d.cas' % encoding, fluent_block(2, 2, 1, encoding, data=True))
    write(out + '/fluent', 'block-data-big.cas', fluent_block(2, 1, 1, 3, '>', data=True))

    ideas = os.path.join(testdata, 'ideas')
    for name in sorted(os.listdir(ideas)) if os.path.isdir(ideas) else []:
        if name.lower().endswith('.unv'):
            write(out + '/unv', name, read(os.path.join(ideas, name)))
    write(out + '/unv', 'old-datasets.unv', unv_text())
    write(out + '/unv', 'properties.unv', unv_props_text())
    write(out + '/unv', 'properties-little.unv', unv_props_binary('<'))
    write(out + '/unv', 'properties-big.unv', unv_props_binary('>'))

    # FEMAP neutral files: the samples (the larger cut to a seed's size) and generated files
    # of every block the library reads, before and after the list-flag change of 11.2.
    femap = os.path.join(testdata, 'femap')
    for name in sorted(os.listdir(femap)) if os.path.isdir(femap) else []:
        if name.lower().endswith('.neu'):
            write(out + '/femap', name, read(os.path.join(femap, name))[:MAX_SEED_BYTES])
    for version in ('8.2', '11.4'):
        write(out + '/femap', 'generated-%s.neu' % version, femap_neutral(version))
    write(out + '/unv', 'binary-little.unv', unv_binary('<'))
    write(out + '/unv', 'binary-big.unv', unv_binary('>'))
    write(out + '/unv', 'results.unv', unv_results_text())
    write(out + '/unv', 'results-little.unv', unv_results_binary('<'))
    write(out + '/unv', 'results-big.unv', unv_results_binary('>'))

    # Marc post files: no sample is redistributable, so generated jobs in every form, a
    # remeshed job and a job split over two files (the first byte picks the options).
    for form, order in (('text', '<'), ('stream', '<'), ('stream', '>'), ('records', '<'), ('records', '>')):
        name = 'job-%s-%s.t16' % (form, 'little' if order == '<' else 'big')
        write(out + '/marc', name, b'\x00' + marc_post(marc_job(), form, order))
    write(out + '/marc', 'job-double.t16', b'\x03' + marc_post(marc_job(), 'records'))
    write(out + '/marc', 'remesh.t16', b'\x00' + marc_post(marc_remesh(), 'records', '>'))
    write(out + '/marc', 'split.t16', b'\x00' + marc_split())
    write(out + '/marc', 'results.t16', b'\x02' + marc_post(marc_results(), 'records'))
    write(out + '/marc', 'results.t19', b'\x18' + marc_post(marc_results(), 'text'))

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
    if rst_seeds and os.path.isfile(rst_seeds):
        subprocess.run([rst_seeds, out + '/rst'], stdout=subprocess.DEVNULL)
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
        # The same family with a count of extra values per shell point (word 36) and per
        # solid (word 35) at the integer limit: sums of them overflowed 32 bits once.
        if name == 'd3plot_solid_int':
            for word in (35, 36):
                first = bytearray(members[0])
                struct.pack_into('<i', first, 4 * (word - 1), 2147483647)
                write(out + '/d3plot', '%s-word%d' % (name, word), SEPARATOR.join([bytes(first)] + members[1:]))
    # Generated: a database with its force files, and time-history databases in both byte
    # orders.
    write(out + '/d3plot', 'forces', SEPARATOR.join(d3plot_force_family()))
    write(out + '/d3plot', 'history', SEPARATOR.join(d3plot_time_history('<')))
    write(out + '/d3plot', 'history-big', SEPARATOR.join(d3plot_time_history('>')))

    # Tecplot files: the samples (the larger ones cut to their start, which ends inside a
    # zone's data) and generated files of the zone kinds and variable forms they lack.
    tecplot = os.path.join(testdata, 'tecplot')
    for name in sorted(os.listdir(tecplot)) if os.path.isdir(tecplot) else []:
        write(out + '/tecplot', name, read(os.path.join(tecplot, name))[:MAX_SEED_BYTES])
    for name, data in tecplot_seeds():
        write(out + '/tecplot', name + '.plt', data)

    # Nastran OUTPUT2 files: the samples (cut to their start) and generated files of the
    # framings and block orders they lack.
    nastran = os.path.join(testdata, 'nastran')
    for name in sorted(os.listdir(nastran)) if os.path.isdir(nastran) else []:
        if name.endswith('.op2'):
            write(out + '/op2', name, read(os.path.join(nastran, name))[:MAX_SEED_BYTES])
    for name, data in op2_seeds():
        write(out + '/op2', name + '.op2', data)
    # Nastran XDB databases: the sample when it fits a seed, and generated page files of both
    # word sizes and byte orders.
    for name in sorted(os.listdir(nastran)) if os.path.isdir(nastran) else []:
        if name.endswith('.xdb') and os.path.getsize(os.path.join(nastran, name)) <= MAX_SEED_BYTES:
            write(out + '/xdb', name, read(os.path.join(nastran, name)))
    for name, data in xdb_seeds():
        write(out + '/xdb', name + '.xdb', data)
    # PLOT3D pairs: each sample grid with its solution (cut to what the seed size allows),
    # and generated pairs of the encodings the samples lack.
    plot3d = os.path.join(testdata, 'plot3d')
    for name in sorted(os.listdir(plot3d)) if os.path.isdir(plot3d) else []:
        if not name.endswith('.xyz'):
            continue
        grid = read(os.path.join(plot3d, name))
        qpath = os.path.join(plot3d, name[:-4] + '.q')
        q = read(qpath) if os.path.isfile(qpath) else b''
        pair = grid + SEPARATOR + q
        write(out + '/plot3d', name[:-4], pair[:MAX_SEED_BYTES])
    for name, data in plot3d_seeds():
        write(out + '/plot3d', name, data)
    # Patran: no public sample exists; generated neutral files with their result files.
    for name, data in patran_seeds():
        write(out + '/patran', name, data)

    # EnSight cases: named files, the case file first, then the files it names, each cut to
    # its start; and generated cases and data files of the forms the samples lack.
    ensight = os.path.join(testdata, 'ensight')
    for case in sorted(os.listdir(ensight)) if os.path.isdir(ensight) else []:
        folder = os.path.join(ensight, case)
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        cases = [n for n in names if n.endswith('.case')]
        if not cases:
            continue
        members = [cases[0].encode() + b'\n' + read(os.path.join(folder, cases[0]))]
        whole = sum(os.path.getsize(os.path.join(folder, n)) for n in names) <= ENSIGHT_WHOLE_CASE_BYTES
        members += [n.encode() + b'\n' + read(os.path.join(folder, n))[:None if whole else ENSIGHT_SEED_BYTES]
                    for n in names if n != cases[0]]
        write(out + '/ensight', case, SEPARATOR.join(members))
    write(out + '/ensight', 'generated', SEPARATOR.join([b'all.case\n' + ENSIGHT_CASE, b'times.txt\n0 0.5 1.0\n',
                                                       b'model.geo001\n' + ensight_geometry('<', True),
                                                       b'model.geo002\n' + ensight_geometry('>', True),
                                                       b'c.geo\n' + ensight_geometry('>', False)]))
    write(out + '/ensight', 'variables', SEPARATOR.join(ensight_variables_case()))

    # File detection: every file of the test data under its own name (the first line of a named
    # input), cut to its start, which is what the file tests read; and an empty case marker.
    for folder, _, names in sorted(os.walk(testdata)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            seed = os.path.relpath(path, testdata).replace(os.sep, '_')
            write(out + '/detect', seed, name.encode() + b'\n' + read(path)[:DETECT_SEED_BYTES])
    write(out + '/detect', 'case.foam', b'case.foam\n')

    # Mechanica studies: no public study exists; generated ones in the text and binary forms.
    write(out + '/mechanica', 'text.study', mechanica_study(False, False))
    write(out + '/mechanica', 'binary.study', mechanica_study(True, False))
    write(out + '/mechanica', 'swapped.study', mechanica_study(True, True))
    write(out + '/ptc', 'text.study', mechanica_study(False, False, True))
    write(out + '/ptc', 'binary.study', mechanica_study(True, False))
    write(out + '/ptc', 'swapped.study', mechanica_study(True, True))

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
    if qelm_seeds and os.path.isfile(qelm_seeds):
        subprocess.run([qelm_seeds, out + '/qelm'], stdout=subprocess.DEVNULL)
    if not os.path.isdir(out + '/qelm'):
        write(out + '/qelm', 'empty.zip', b'PK\x05\x06' + b'\0' * 18)


main()
