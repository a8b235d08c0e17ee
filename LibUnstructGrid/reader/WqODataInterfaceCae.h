#pragma once
// The data interface that the CAE import puts behind every database: the finite-element
// interface over one reader, plus the splitting of results that exist in several result
// sections (shell layers, integration points). Every scalar, vector and tensor result with
// sections becomes one result per section, with an id and a name of its own ("S11[Top]",
// "U[Sec: Top]"); requests for such a per-section result are translated back into requests
// for the unsplit result and its section.
//
// Per-section ids are numbered per kind 0, 1, 2, ... in the order in which (result, section)
// pairs first occur, and a pair keeps its id for the life of the interface, so ids stay
// stable when files are appended and the meta data is read again.

#include "LibUnstructGrid/reader/WqODataInterfaceFEM.h"

#include <map>
#include <utility>
#include <vector>

class WqDataInterfaceCae : public WqDataFEMInterface
{
public:
    // Takes ownership of the reader (as the finite-element interface does).
    WqDataInterfaceCae(WqFEMReader* reader, int typeId);
    ~WqDataInterfaceCae() override;

    WqDataInterface* CreateInstance() override;
    bool GetMetaData(WqDatabaseMetaData* metaData, WqProgress* progress, WqError* error) override;
    bool GetScalar(const WqFEMResultSpec& spec, WqDataScalarResult* result, WqProgress* progress,
                   WqError* error) override;
    bool GetVector(const WqFEMResultSpec& spec, WqDataVectorResult* result, WqProgress* progress,
                   WqError* error) override;
    bool GetTensor(const WqFEMResultSpec& spec, WqDataTensorResult* result, WqProgress* progress,
                   WqError* error) override;
    bool Query(const WqFEMQuerySpec& spec, WqDataValueCollection* values, WqProgress* progress,
               WqError* error) override;

    // One translation: the per-section result id stands for (unsplit id, section id);
    // section -1 for a result without sections.
    struct Translation
    {
        int perSectionId;
        int unsplitId;
        int sectionId;
    };
    // The translations of a kind (1 scalar, 2 vector, 5 tensor), indexed by per-section id;
    // null for any other kind. A translation is added when its pair is first met.
    const std::vector<Translation>* GetTranslations(int resultKind) const;

private:
    WqDataInterfaceCae(const WqDataInterfaceCae&) = delete;
    WqDataInterfaceCae& operator=(const WqDataInterfaceCae&) = delete;

    struct KindTable
    {
        std::map<std::pair<int, int>, int> ids;  // (unsplit id, section id) -> per-section id
        std::vector<Translation> translations;   // indexed by per-section id

        // The per-section id of the pair, given a new one (and a translation) when new.
        int IdFor(int unsplitId, int sectionId);
        // The translation of the per-section id, or null.
        const Translation* Find(int perSectionId) const;
        // The per-section id of the pair, or -1.
        int Lookup(int unsplitId, int sectionId) const;
    };

    KindTable* TableOf(int resultKind);
    const KindTable* TableOf(int resultKind) const;
    void SplitResults(WqDatabaseMetaData& metaData, int resultKind, const wchar_t* sectionOpen);
    void TranslateStateLists(WqDatabaseMetaData& metaData);
    void TranslateSourceIds(WqDatabaseMetaData& metaData);
    // The request record with its result id (and section) translated; false when nothing translates.
    void TranslateSpec(int resultKind, const WqFEMResultSpec& spec, WqFEMResultSpec& translated) const;

    KindTable m_scalar;
    KindTable m_vector;
    KindTable m_tensor;
};
