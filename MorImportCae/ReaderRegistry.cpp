/*
 * Lists the CAE readers as type-id and factory pairs and turns them into prototype interfaces in a
 * directory. readerTable hands out the fixed table; registerReaders walks it in order, makes one
 * reader per row, wraps it in an interface with the row's type id, and the directory either keeps
 * it or refuses it.
 */
#include "MorImportCae/ReaderRegistry.h"

#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "LibUnstructGrid/database/WqODatabase.h"
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"
#include "MorImportCae/Readers/OpenFoam/OpenFoamReader.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"
#include "MorImportCae/Readers/Pvox/PvoxReader.h"
#include "MorImportCae/Readers/Stl/StlReader.h"
#include "MorImportCae/Readers/Vdm/MarcReader.h"
#include "MorImportCae/Readers/Vdm/VdmFormatReaders.h"
#include "MorImportCae/Readers/Vtk/VtuReader.h"
#include "LibUnstructGrid/database/WqODataManager.h"

#include <new>

namespace mor {
namespace imp {
namespace cae {

namespace {

// Row order, not id order, is the asking order, so a file that several readers accept goes to the
// earliest row. Ids must be distinct for every row to register.
const ReaderTableRow g_readers[] = {
    {1001, createReader<NastranOp2Reader>},
    {1002, createReader<AbaqusFilReader>},
    {1013, createReader<CgnsReader>},
    {1003, createReader<AnsysRstReader>},
    {1019, createReader<FemapReader>},
    {1004, createReader<IdeasReader>},
    {1006, createReader<NastranDatReader>},
    {1011, createReader<FluentReader>},
    {1014, createReader<AbaqusInpReader>},
    {1015, createReader<AnsysCdbReader>},
    {1012, createReader<AbaqusOdbReader>},
    {1020, createReader<StlReader>},
    {1024, createReader<PvoxReader>},
    {1021, createReader<LsDynaKReader>},
    {1007, createReader<LsDynaD3plotReader>},
    {1023, createReader<OpenFoamReader>},
    {1022, createReader<VtuReader>},
    {1026, createReader<VtmReader>},
    {1016, createReader<MarcReader>},
    {1025, createReader<PtcReader>},
    {1027, createReader<EnsightReader>},
    {1028, createReader<HyperWorksReader>},
    {1029, createReader<TecplotPltReader>},
    {1009, createReader<JdForgeReader>},
};

} // namespace

const ReaderTableRow* readerTable(int* count)
{
    // The count comes from the array size, 24 rows here; a null count pointer skips it.
    if (count)
        *count = static_cast<int>(sizeof(g_readers) / sizeof(g_readers[0]));
    return g_readers;
}

int registerReaders(WqDataInterfaceDirectory& directory, const ReaderTableRow* rows, int count)
{
    int registered = 0;
    // A null rows pointer or a count of zero or less registers nothing.
    for (int i = 0; rows && i < count; ++i)
    {
        // A null factory or a failed nothrow allocation skips the row.
        WqFEMReader* reader = rows[i].create ? rows[i].create(rows[i]) : nullptr;
        if (!reader)
            continue;
        // Nothrow, so a failed allocation gives null instead of throwing; the reader is then
        // deleted here because no interface holds it.
        WqDataInterfaceCae* prototype = new (std::nothrow) WqDataInterfaceCae(reader, rows[i].typeId);
        if (!prototype)
        {
            delete reader;
            continue;
        }
        // When the directory refuses the prototype, for example for a taken type id, it is deleted
        // here and the row is not counted.
        if (directory.RegisterInterface(prototype))
            ++registered;
        else
            delete prototype;
    }
    // Can be less than count; one already-taken id among 24 rows gives 23.
    return registered;
}

} // namespace cae
} // namespace imp
} // namespace mor
