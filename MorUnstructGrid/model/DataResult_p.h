/*
 * Holds the private state behind the public result and part objects, each wrapping a reference to
 * one database result or part result. The shared template's updateParts rebuilds a result's part
 * list in the order of the database part results. It reuses a part object by position first, then
 * through a map built at most once per call. It creates a new object only for a part result that
 * no old object wraps. Transformation and visibility objects hold a database result but no parts.
 */
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>
#include "MorUnstructGrid/model/DataResult.h"
#include "MorUnstructGrid/WqRef_p.h"
#include "MorQelm/SymmetricTensor.h"
#include "LibUnstructGrid/fem/WqODataFEMElements.h"
#include "LibUnstructGrid/fem/WqODataResult.h"

namespace mor {
namespace ug {

// Part objects.
class DataPartScalarPrivate
{
public:
    WqDataPartScalarResult* wqPart() const { return m_part.get(); }
    void setWqPart(WqDataPartScalarResult* part) { m_part = part; }
    WqRef<WqDataPartScalarResult> m_part;
};

class DataPartVectorPrivate
{
public:
    WqDataPartVectorResult* wqPart() const { return m_part.get(); }
    void setWqPart(WqDataPartVectorResult* part) { m_part = part; }
    WqRef<WqDataPartVectorResult> m_part;
};

class DataPartSymmetricTensorPrivate
{
public:
    ~DataPartSymmetricTensorPrivate();
    WqDataPartTensorResult* wqPart() const { return m_part.get(); }
    // Takes the part result and makes one tensor view over no data per tensor.
    void setWqPart(WqDataPartTensorResult* part);
    WqRef<WqDataPartTensorResult> m_part;
    std::vector<std::unique_ptr<mor::SymmetricTensor>> m_tensors;
};

class DataPartDisplacementPrivate
{
public:
    WqDataPartDisplacements* wqPart() const { return m_part.get(); }
    // The part must not be null; one without a node object gets a new, empty one.
    void setWqPart(WqDataPartDisplacements* part);
    WqRef<WqDataPartDisplacements> m_part;
};

// The shared shape of the four results with part lists.
template <class WqResult, class PartObject, class WqPartResult>
class DataResultWithPartsPrivate
{
public:
    ~DataResultWithPartsPrivate()
    {
        m_result.reset();
        m_parts.clear();
    }
    WqResult* wqResult() const { return m_result.get(); }
    void setWqResult(WqResult* result) { m_result = result; }

    // Brings the part list in line with the database result's part results, reusing the
    // part object that already stands for a part result.
    void updateParts()
    {
        WqResult* result = m_result.get();
        // A null result or a negative part count gives an empty list.
        const int n = result ? result->GetNumParts() : 0;
        std::vector<PtrRef<PartObject>> parts;
        parts.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
        std::unordered_map<WqPartResult*, PartObject*> byPart;
        bool indexed = false;
        for (int i = 0; i < n; ++i)
        {
            WqPartResult* dbPart = result->GetPart(i);
            // A missing part result keeps an empty entry, so entry i of the list always matches
            // part index i of the database result.
            if (!dbPart)
            {
                parts.push_back(PtrRef<PartObject>());
                continue;
            }
            PartObject* found = nullptr;
            // Fast path: the object at the same position still wraps this part result.
            if (static_cast<std::size_t>(i) < m_parts.size() && m_parts[i].notNull() && m_parts[i]->priv()->wqPart() == dbPart)
            {
                found = m_parts[i].get();
            }
            else
            {
                // The map over the old list is built on the first miss only, so a result whose
                // parts kept their positions never builds it. When two old objects wrap the same
                // part result, emplace keeps the first.
                if (!indexed)
                {
                    byPart.reserve(m_parts.size());
                    for (const PtrRef<PartObject>& p : m_parts)
                        if (p.notNull())
                            byPart.emplace(p->priv()->wqPart(), p.get());
                    indexed = true;
                }
                auto it = byPart.find(dbPart);
                if (it != byPart.end())
                    found = it->second;
            }
            PtrRef<PartObject> ref(found);
            if (!found)
            {
                // A new part object is bound to its part result right away.
                ref = new PartObject();
                ref->priv()->setWqPart(dbPart);
            }
            parts.push_back(ref);
        }
        // Example: old objects A, B and C wrap parts a, b and c, and the database parts are now a,
        // null, c and d. The result is A, an empty entry, C, and a new object for d, while B is
        // released from this list by the swap.
        m_parts.swap(parts);
    }

    int m_mapping = MAPPING_NODE;
    std::vector<PtrRef<PartObject>> m_parts;
    WqRef<WqResult> m_result;
};

class DataResultScalarPrivate
    : public DataResultWithPartsPrivate<WqDataScalarResult, DataPartScalar, WqDataPartScalarResult>
{
};
class DataResultVectorPrivate
    : public DataResultWithPartsPrivate<WqDataVectorResult, DataPartVector, WqDataPartVectorResult>
{
};
class DataResultSymmetricTensorPrivate
    : public DataResultWithPartsPrivate<WqDataTensorResult, DataPartSymmetricTensor, WqDataPartTensorResult>
{
};
class DataResultDisplacementPrivate
    : public DataResultWithPartsPrivate<WqDataDisplacements, DataPartDisplacement, WqDataPartDisplacements>
{
};

class DataResultTransformationPrivate
{
public:
    WqDataTransformations* wqResult() const { return m_result.get(); }
    void setWqResult(WqDataTransformations* result) { m_result = result; }
    WqRef<WqDataTransformations> m_result;
};

class DataResultVisibilityPrivate
{
public:
    ~DataResultVisibilityPrivate()
    {
        m_result.reset();
        m_objects.clear();
    }
    WqDataVisibilityResult* wqResult() const { return m_result.get(); }
    void setWqResult(WqDataVisibilityResult* result) { m_result = result; }
    std::vector<PtrRef<RefCountedObject>> m_objects; // nothing fills it
    WqRef<WqDataVisibilityResult> m_result;
};

} // namespace ug
} // namespace mor
