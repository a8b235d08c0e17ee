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

SEPARATOR = b'\n--8<--\n'
# Larger samples slow every execution down more than they add: they are left out.
MAX_SEED_BYTES = 100000


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(folder, name, data):
    if len(data) > MAX_SEED_BYTES:
        return
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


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

    abaqus = os.path.join(testdata, 'abaqus')
    for name in sorted(os.listdir(abaqus)) if os.path.isdir(abaqus) else []:
        if name.lower().endswith('.fil'):
            write(out + '/fil', name, read(os.path.join(abaqus, name)))
    if not os.path.isdir(out + '/fil'):
        write(out + '/fil', 'empty.fil', b'')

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
