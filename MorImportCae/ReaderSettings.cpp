/*
 * Holds the reader options in a private object and hands them to a reader when a database is
 * opened. Each setter only stores a value in the private object. Nothing reaches a reader until
 * pushReaderSettings reads the values back through the getters and calls the setters of each
 * reader class that the reader's dynamic type matches. elementTypeFilterFlag turns the stored
 * filter codes into the bits that the kit-backed readers take.
 */
#include "MorImportCae/ReaderSettings.h"

#include "MorImportCae/Readers/Vdm/MarcReader.h"
#include "MorImportCae/Readers/OpenFoam/OpenFoamReader.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"
#include "MorImportCae/Readers/Vdm/VdmReader.h"

namespace mor {
namespace imp {
namespace cae {

// The defaults a new settings object starts with: Marc and PTC options off, both OpenFOAM options
// on, no element filter, unique names off, switch B off and switch A on.
class ReaderSettingsPrivate
{
public:
    ReaderSettings::MarcSettings marc{false};
    ReaderSettings::PtcSettings ptc{false};
    ReaderSettings::OpenFoamSettings openFoam{true, true};
    std::vector<std::int32_t> elementTypeFilter;
    bool uniqueResultNames = false;
    bool kitSwitchB = false;
    bool kitSwitchA = true;
};

unsigned int elementTypeFilterFlag(std::int32_t code)
{
    static const unsigned int bits[14] = {0x1,   0x2,   0x4,   0x10,   0x20,   0x40,   0x80,
                                          0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};
    // Codes outside 0..13 get the catch-all bit instead of indexing past the table, so -1 and 14
    // both give 0x8000.
    if (code < 0 || code > 13)
        return 0x8000;
    return bits[code];
}

// The private object is created here and deleted only by the destructor; copying is deleted, so no
// two settings objects share it.
ReaderSettings::ReaderSettings() : m_private(new ReaderSettingsPrivate) {}

ReaderSettings::~ReaderSettings()
{
    delete m_private;
}

ReaderSettings::MarcSettings ReaderSettings::marc() const
{
    return m_private->marc;
}

void ReaderSettings::setMarc(const MarcSettings& settings)
{
    m_private->marc = settings;
}

ReaderSettings::PtcSettings ReaderSettings::ptc() const
{
    return m_private->ptc;
}

void ReaderSettings::setPtc(const PtcSettings& settings)
{
    m_private->ptc = settings;
}

ReaderSettings::OpenFoamSettings ReaderSettings::openFoam() const
{
    return m_private->openFoam;
}

void ReaderSettings::setOpenFoam(const OpenFoamSettings& settings)
{
    m_private->openFoam = settings;
}

const std::vector<std::int32_t>& ReaderSettings::elementTypeFilter() const
{
    return m_private->elementTypeFilter;
}

// The non-const overload lets a caller edit the filter in place; the edit reaches a reader only at
// the next push.
std::vector<std::int32_t>& ReaderSettings::elementTypeFilter()
{
    return m_private->elementTypeFilter;
}

void ReaderSettings::setElementTypeFilter(const std::vector<std::int32_t>& codes)
{
    m_private->elementTypeFilter = codes;
}

bool ReaderSettings::uniqueResultNames() const
{
    return m_private->uniqueResultNames;
}

void ReaderSettings::setUniqueResultNames(bool unique)
{
    m_private->uniqueResultNames = unique;
}

bool ReaderSettings::kitSwitchA() const
{
    return m_private->kitSwitchA;
}

void ReaderSettings::setKitSwitchA(bool on)
{
    m_private->kitSwitchA = on;
}

bool ReaderSettings::kitSwitchB() const
{
    return m_private->kitSwitchB;
}

void ReaderSettings::setKitSwitchB(bool on)
{
    m_private->kitSwitchB = on;
}

void pushReaderSettings(const ReaderSettings& settings, WqFEMReader* reader)
{
    if (!reader)
        return;
    // Each class test is a separate if, so a reader whose type matches more than one class
    // receives each matching set of options.
    if (MarcReader* marc = dynamic_cast<MarcReader*>(reader))
        marc->setAddNodalStress(settings.marc().addNodalStress);
    if (PtcReader* ptc = dynamic_cast<PtcReader*>(reader))
        ptc->setCreateMissingTets(settings.ptc().createMissingTets);
    if (OpenFoamReader* foam = dynamic_cast<OpenFoamReader*>(reader))
    {
        const ReaderSettings::OpenFoamSettings options = settings.openFoam();
        foam->setKeepBoundaryFaces(options.readPolyhedra);
        foam->setAddNodeResults(options.addNodeResults);
    }
    if (VdmReader* kit = dynamic_cast<VdmReader*>(reader))
    {
        // The reader's filter is cleared first, then each stored code is converted and added in
        // order; with an empty vector only the clear happens.
        kit->clearElementTypeFilter();
        for (std::int32_t code : settings.elementTypeFilter())
            kit->addElementTypeFilter(elementTypeFilterFlag(code));
        kit->setUniqueResultNames(settings.uniqueResultNames());
        // The first kit switch is the defined-status switch, the second the transformation.
        kit->setUseDefinedStatus(settings.kitSwitchB());
        kit->setTransformToGlobal(settings.kitSwitchA());
    }
}

} // namespace cae
} // namespace imp
} // namespace mor
