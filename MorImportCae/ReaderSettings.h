#pragma once
// Options of the CAE readers that a caller may set before opening a file. The CAE data
// source pushes them into the reader of every database it opens, chosen by the reader's
// class (see pushReaderSettings); a change affects databases opened afterwards only.
#include <cstdint>
#include <vector>

class WqFEMReader;

namespace mor {
namespace imp {
namespace cae {

class ReaderSettingsPrivate;

// The kit element-kind bit of an element-type filter code: 0..2 -> 0x1, 0x2, 0x4,
// 3..13 -> 0x10 .. 0x4000 (0x8 is not used), any other code -> the catch-all 0x8000.
unsigned int elementTypeFilterFlag(std::int32_t code);

class ReaderSettings
{
public:
    struct MarcSettings
    {
        bool addNodalStress;
    };
    struct PtcSettings
    {
        bool createMissingTets;
    };
    struct OpenFoamSettings
    {
        bool readPolyhedra;  // false drops polyhedral cells
        bool addNodeResults; // a node-mapped copy " [node]" of every cell result
    };

    ReaderSettings();
    virtual ~ReaderSettings();

    MarcSettings marc() const;
    void setMarc(const MarcSettings& settings);
    PtcSettings ptc() const;
    void setPtc(const PtcSettings& settings);
    OpenFoamSettings openFoam() const;
    void setOpenFoam(const OpenFoamSettings& settings);

    // Element kinds that the kit-backed readers skip, as filter codes.
    const std::vector<std::int32_t>& elementTypeFilter() const;
    std::vector<std::int32_t>& elementTypeFilter();
    void setElementTypeFilter(const std::vector<std::int32_t>& codes);

    bool uniqueResultNames() const;
    void setUniqueResultNames(bool unique);

    // The two result-access switches of the kit-backed readers (defaults: B false, A true).
    bool kitSwitchA() const;
    void setKitSwitchA(bool on);
    bool kitSwitchB() const;
    void setKitSwitchB(bool on);

private:
    ReaderSettings(const ReaderSettings&) = delete;
    ReaderSettings& operator=(const ReaderSettings&) = delete;

    ReaderSettingsPrivate* m_private; // never null
};

// Hands the settings to the reader by its dynamic class: Marc, PTC and OpenFOAM readers get
// their own options, then every kit-backed reader its element filter, the unique-names
// option and the two switches. Native readers (and null) receive nothing.
void pushReaderSettings(const ReaderSettings& settings, WqFEMReader* reader);

} // namespace cae
} // namespace imp
} // namespace mor
