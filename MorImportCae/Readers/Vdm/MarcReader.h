#pragma once
// Marc post files (.t16, .t19), kit-backed. Beyond the common pattern: when the post file
// holds exactly one sub-library without identifier, that one is read; the option "add nodal
// stress" sets the library's option bit and replaces a stress tensor stored only at element
// nodes by a nodal result read from it; the kit's part name "PostCode80" reads "Damage".
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

class MarcReader : public VdmFormatReader
{
public:
    MarcReader() : VdmFormatReader(VdmFormat::Marc) {}

    // Adds nodal stress results ("Stress (ID %d) (nodes)") to the meta data.
    void setAddNodalStress(bool add) { m_addNodalStress = add; }
    bool addNodalStress() const { return m_addNodalStress; }

    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    // VdmReader's meta data, then the nodal stress result when the option is on (its failure
    // is logged and does not fail the meta data).
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override;

    // Unless a nodal tensor result exists, the first stress tensor at element nodes is replaced
    // by a nodal result with the next free result id, read from the element-node result, and
    // every state that lists the element-node result lists the new one too. False (logged)
    // when the meta data hold no results or no states.
    bool addNodeStressMetaData(QelRDatabaseInfo& info);

    // The option bit of the Marc library that asks for nodal stresses.
    static constexpr int NODAL_STRESS_OPTION = 0x200000;

protected:
    bool useFirstIndexAsStep() const override { return true; }
    std::string getPartName(const std::string& name) const override;

    bool m_addNodalStress = false;
};
