#!/usr/bin/python3
"""The peer side of bench_vtk_convert: what users of VTK XML data do today with a series.

Reads every .vtu state listed in a .pvd collection with VTK's own reader and rewrites it with
VTK's writer, appended and zlib-compressed, state by state, into an output folder. Prints the
wall time of the whole run (after the module import) on one line: "vtk_seconds <t>".

Needs Python's VTK 9 (Debian: apt-get install python3-vtk9); it is a benchmark tool only, not
a dependency of the build or the tests. Usage: vtk_peer.py model.pvd output-folder
"""
import os
import sys
import time
import xml.etree.ElementTree as ET


def main():
    if len(sys.argv) != 3:
        print("usage: vtk_peer.py model.pvd output-folder", file=sys.stderr)
        return 2
    try:
        from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader, vtkXMLUnstructuredGridWriter
        from vtkmodules.vtkIOCore import vtkZLibDataCompressor
    except ImportError:
        print("Python's VTK is missing: apt-get install python3-vtk9 (Debian), then run with /usr/bin/python3",
              file=sys.stderr)
        return 3
    pvd, out = sys.argv[1], sys.argv[2]
    folder = os.path.dirname(os.path.abspath(pvd))
    files = [d.get("file") for d in ET.parse(pvd).getroot().iter("DataSet")]
    start = time.perf_counter()
    for k, name in enumerate(files):
        reader = vtkXMLUnstructuredGridReader()
        reader.SetFileName(os.path.join(folder, name))
        reader.Update()
        writer = vtkXMLUnstructuredGridWriter()
        writer.SetInputData(reader.GetOutput())
        writer.SetDataModeToAppended()
        writer.SetCompressor(vtkZLibDataCompressor())
        writer.SetFileName(os.path.join(out, "peer_%d.vtu" % k))
        if writer.Write() != 1:
            print("VTK could not write state %d" % k, file=sys.stderr)
            return 1
        del writer, reader
    print("vtk_seconds %.3f" % (time.perf_counter() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
