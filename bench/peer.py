#!/usr/bin/python3
"""The peer readers of bench/peer_table.py: what engineers use instead of the converter.

  peer.py vtk-openfoam|vtk-ensight|vtk-d3plot|vtk-fluent|vtk-cgns|vtk-plot3d|vtk-pvd INPUT... OUTDIR
  peer.py meshio INPUT OUTDIR

vtk-*: Python's VTK 9 reads the input with its reader for the format, every array (and every
patch or part) enabled, and writes each state's mesh and arrays as zlib-compressed appended XML
(one .vtm with its pieces, or one .vtu, per state) into OUTDIR. vtk-plot3d takes the grid and
the solution file; vtk-pvd reads each .vtu state listed in a .pvd collection.
meshio: meshio reads the deck and writes one zlib-compressed .vtu.

Needs Debian's python3-vtk9 and python3-meshio (bench/peer_setup); a benchmark tool only, not
a dependency of the build or the tests. Exit code 3 when the reader's module is missing.
"""
import os
import sys
import xml.etree.ElementTree as ET


def enable_all(reader):
    """Every array, patch, part and base the reader offers, switched on."""
    for name in ("EnableAllCellArrays", "EnableAllPointArrays", "EnableAllPatchArrays", "EnableAllLagrangianArrays",
                 "EnableAllBases", "EnableAllFamilies"):
        if hasattr(reader, name):
            getattr(reader, name)()
    for name in ("GetCellDataArraySelection", "GetPointDataArraySelection", "GetPatchDataArraySelection"):
        if hasattr(reader, name):
            getattr(reader, name)().EnableAllArrays()
    if reader.IsA("vtkLSDynaReader"):
        for i in range(reader.GetNumberOfPointArrays()):
            reader.SetPointArrayStatus(i, 1)
        for cell_type in range(reader.NUM_CELL_TYPES if hasattr(reader, "NUM_CELL_TYPES") else 7):
            for i in range(reader.GetNumberOfCellArrays(cell_type)):
                reader.SetCellArrayStatus(cell_type, i, 1)
        for i in range(reader.GetNumberOfPartArrays()):
            reader.SetPartArrayStatus(i, 1)
    if hasattr(reader, "SetReadAllVariables"):
        reader.SetReadAllVariables(1)


def write(data, path_base):
    from vtkmodules import vtkIOXML
    if data.IsA("vtkMultiBlockDataSet"):
        writer, ext = vtkIOXML.vtkXMLMultiBlockDataWriter(), ".vtm"
    elif data.IsA("vtkUnstructuredGrid"):
        writer, ext = vtkIOXML.vtkXMLUnstructuredGridWriter(), ".vtu"
    elif data.IsA("vtkStructuredGrid"):
        writer, ext = vtkIOXML.vtkXMLStructuredGridWriter(), ".vts"
    elif data.IsA("vtkPolyData"):
        writer, ext = vtkIOXML.vtkXMLPolyDataWriter(), ".vtp"
    else:
        raise RuntimeError("no XML writer for " + data.GetClassName())
    writer.SetInputDataObject(data)
    writer.SetDataModeToAppended()
    writer.SetCompressorTypeToZLib()
    writer.SetFileName(path_base + ext)
    if writer.Write() != 1:
        raise RuntimeError("VTK could not write " + path_base + ext)


def cells_of(data):
    if data.IsA("vtkCompositeDataSet"):
        it = data.NewIterator()
        it.InitTraversal()
        total = 0
        while not it.IsDoneWithTraversal():
            total += it.GetCurrentDataObject().GetNumberOfCells()
            it.GoToNextItem()
        return total
    return data.GetNumberOfCells()


def run_vtk(kind, inputs, out):
    from vtkmodules import vtkIOGeometry, vtkIOXML  # noqa: F401
    from vtkmodules.vtkCommonExecutionModel import vtkStreamingDemandDrivenPipeline
    if kind == "pvd":
        folder = os.path.dirname(os.path.abspath(inputs[0]))
        files = [d.get("file") for d in ET.parse(inputs[0]).getroot().iter("DataSet")]
        for k, name in enumerate(files):
            reader = vtkIOXML.vtkXMLUnstructuredGridReader()
            reader.SetFileName(os.path.join(folder, name))
            enable_all(reader)
            reader.Update()
            write(reader.GetOutput(), os.path.join(out, "state_%d" % k))
            print("state %d: %d cells" % (k, cells_of(reader.GetOutput())))
            del reader
        return
    if kind == "openfoam":
        from vtkmodules.vtkIOGeometry import vtkOpenFOAMReader
        reader = vtkOpenFOAMReader()
        reader.SetFileName(inputs[0])
    elif kind == "ensight":
        from vtkmodules.vtkIOEnSight import vtkGenericEnSightReader
        reader = vtkGenericEnSightReader()
        reader.SetCaseFileName(inputs[0])
    elif kind == "d3plot":
        from vtkmodules.vtkIOLSDyna import vtkLSDynaReader
        reader = vtkLSDynaReader()
        reader.SetFileName(inputs[0])
    elif kind == "fluent":
        from vtkmodules.vtkIOGeometry import vtkFLUENTReader
        reader = vtkFLUENTReader()
        reader.SetFileName(inputs[0])
    elif kind == "cgns":
        from vtkmodules.vtkIOCGNSReader import vtkCGNSReader
        reader = vtkCGNSReader()
        reader.SetFileName(inputs[0])
    elif kind == "plot3d":
        from vtkmodules.vtkIOParallel import vtkMultiBlockPLOT3DReader
        reader = vtkMultiBlockPLOT3DReader()
        reader.SetXYZFileName(inputs[0])
        if len(inputs) > 1:
            reader.SetQFileName(inputs[1])
        reader.AutoDetectFormatOn()
    else:
        raise RuntimeError("unknown peer " + kind)
    reader.UpdateInformation()
    enable_all(reader)
    reader.UpdateInformation()
    info = reader.GetOutputInformation(0)
    key = vtkStreamingDemandDrivenPipeline.TIME_STEPS()
    steps = list(info.Get(key)) if info.Has(key) else [None]
    for k, t in enumerate(steps):
        if t is None:
            reader.Update()
        else:
            reader.UpdateTimeStep(t)
        data = reader.GetOutputDataObject(0)
        write(data, os.path.join(out, "state_%d" % k))
        print("state %d (time %s): %d cells" % (k, t, cells_of(data)))


def run_meshio(inputs, out):
    import meshio
    formats = {".inp": "abaqus", ".bdf": "nastran", ".nas": "nastran", ".dat": "permas", ".dato": "permas"}
    mesh = meshio.read(inputs[0], file_format=formats.get(os.path.splitext(inputs[0])[1].lower()))
    meshio.write(os.path.join(out, "peer.vtu"), mesh, file_format="vtu", binary=True, compression="zlib")
    print("%d cells" % sum(len(b.data) for b in mesh.cells))


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    kind, inputs, out = sys.argv[1], sys.argv[2:-1], sys.argv[-1]
    os.makedirs(out, exist_ok=True)
    try:
        if kind == "meshio":
            run_meshio(inputs, out)
        elif kind.startswith("vtk-"):
            run_vtk(kind[4:], inputs, out)
        else:
            print("unknown peer " + kind, file=sys.stderr)
            return 2
    except ImportError as e:
        print("the peer's module is missing (%s): run bench/peer_setup" % e, file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
