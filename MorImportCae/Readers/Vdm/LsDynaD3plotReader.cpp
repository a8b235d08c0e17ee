#include "MorImportCae/Readers/Vdm/LsDynaD3plotReader.h"

#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"

#include <memory>
#include <new>

LsDynaD3plotReader::LsDynaD3plotReader() : VdmFormatReader(VdmFormat::LsDynaD3plot)
{
    m_displacementFromCoordinates = true;
}

bool LsDynaD3plotReader::GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress*,
                                          WqError*)
{
    const VdmResultInfo* info = findResultInfo(spec.stateId, spec.resultId);
    if (!info)
        return false;
    const VdmDataset dataset = m_vdmAccess.dataset(info->datasetName());
    // Positions written in single precision anyway are handed over as the floats the file
    // holds: the converter widens each as it takes it, as it would widen them here.
    if (spec.singlePrecision && dataset.numRows() == 3 && dataset.length() % 3 == 0)
    {
        WqFloatArray floats;
        if (dataset.readFloats(floats))
        {
            std::unique_ptr<QelRDisplacementGroup> group(new (std::nothrow) QelRDisplacementGroup);
            if (!group)
                return false;
            const int count = floats.GetCount() / 3;
            group->SetMallocFloats(floats.ReleaseData(), count);
            group->absolutePositions = true;
            return displacement.AddGroup(group.release()) >= 0;
        }
    }
    WqVectorArray positions;
    if (!dataset.read(positions))
        return false;
    const int count = positions.GetCount();
    try
    {
        std::unique_ptr<QelRDisplacementGroup> group(new QelRDisplacementGroup);
        std::unique_ptr<double[]> values(new double[3 * static_cast<std::size_t>(count)]);
        for (int i = 0; i < count; ++i)
        {
            values[3 * static_cast<std::size_t>(i)] = positions[i].x;
            values[3 * static_cast<std::size_t>(i) + 1] = positions[i].y;
            values[3 * static_cast<std::size_t>(i) + 2] = positions[i].z;
        }
        group->SetData(values.release(), count);
        group->absolutePositions = true;
        // The list owns the group from here on, also when it cannot take it.
        return displacement.AddGroup(group.release()) >= 0;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
