/*
 * Keeps one group's public result objects in step with the database model it was given. update
 * walks the model's scalar, vector, tensor and displacement results in order. For each it reuses
 * the object the data source already holds for that database result, or makes one, then refreshes
 * its parts and swaps in the new list. It then keeps or replaces the group's own transformation
 * and visibility objects. setFemModel must be called before update, because with no model every
 * list is emptied and both single results are reset.
 */
#include "MorUnstructGrid/model/DataResultGroup_p.h"
#include "MorUnstructGrid/Assert_p.h"
#include "MorUnstructGrid/model/DataResult_p.h"
#include "MorUnstructGrid/DataSource_p.h"
#include "MorUnstructGrid/model/ResultTypes.h"

namespace mor {
namespace ug {

DataResultGroupPrivate::~DataResultGroupPrivate()
{
    // Releases the database model first and the scalar list last, which is the same order the
    // members would be destroyed in without these calls.
    m_femModel.reset();
    m_geometry.reset();
    m_visibility.reset();
    m_transformation.reset();
    m_tensorResults.clear();
    m_displacementResults.clear();
    m_vectorResults.clear();
    m_scalarResults.clear();
}

namespace {

// Scans in list order and compares database results by pointer, so the first object wrapping that
// exact result wins. A null entry fails the assertion with the given word and is otherwise
// skipped.
template <class Obj, class WqResult>
Obj* findIn(const std::vector<PtrRef<Obj>>& list, const WqResult* result, const char* word)
{
    for (const PtrRef<Obj>& obj : list)
    {
        UG_ASSERT_TEXT(obj.notNull(), word, nullptr);
        if (obj.notNull() && obj->priv()->wqResult() == result)
            return obj.get();
    }
    return nullptr;
}

// One list of results of a kind: reuse the data source's object of each database result or
// make a new one, bring its parts in line, and replace the list.
template <class Obj, class WqResult, class Count, class Get, class Find, class Make>
void updateList(std::vector<PtrRef<Obj>>& list, WqDataFEMModel* model, Count count, Get get, Find find, Make make,
                const char* missingText)
{
    // A null model or a negative count gives zero iterations, so the list ends up empty.
    const int n = model ? (model->*count)() : 0;
    std::vector<PtrRef<Obj>> fresh;
    fresh.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i)
    {
        WqResult* result = (model->*get)(i);
        UG_ASSERT_TEXT(result, missingText, nullptr);
        // A missing database result is skipped, so the list can be shorter than the count. With
        // three results and the second null, the new list holds two objects, and the third
        // result's object sits at index 1.
        if (!result)
            continue;
        // The lookup goes through the data source, so a database result shared by several states
        // maps to one object shared by their groups. Only a newly made object gets its database
        // result attached.
        PtrRef<Obj> obj(find(result));
        if (obj.isNull())
        {
            obj = make(result);
            obj->priv()->setWqResult(result);
        }
        // Parts are refreshed for reused objects too, so a shared object is brought in line again
        // whenever any group holding it updates.
        obj->priv()->updateParts();
        fresh.push_back(obj);
    }
    // Swapping replaces the whole list at once and drops this group's references to objects whose
    // database results are gone.
    list.swap(fresh);
}

} // namespace

void DataResultGroupPrivate::update(DataSourcePrivate* ds)
{
    WqDataFEMModel* model = m_femModel.get();

    updateList<DataResultScalar, WqDataScalarResult>(
        m_scalarResults, model, &WqDataFEMModel::GetNumScalarResults, &WqDataFEMModel::GetScalarResult,
        [ds](WqDataScalarResult* r) { return ds->findScalarResult(r); },
        [](WqDataScalarResult* r) {
            return new DataResultScalar(r->GetResultID().resultId, resultMappingFromWq(r->GetMapping()));
        },
        "wqScalar");

    updateList<DataResultVector, WqDataVectorResult>(
        m_vectorResults, model, &WqDataFEMModel::GetNumVectorResults, &WqDataFEMModel::GetVectorResult,
        [ds](WqDataVectorResult* r) { return ds->findVectorResult(r); },
        [](WqDataVectorResult* r) {
            return new DataResultVector(r->GetResultID().resultId, resultMappingFromWq(r->GetMapping()));
        },
        "wqVector");

    updateList<DataResultSymmetricTensor, WqDataTensorResult>(
        m_tensorResults, model, &WqDataFEMModel::GetNumTensorResults, &WqDataFEMModel::GetTensorResult,
        [ds](WqDataTensorResult* r) { return ds->findSymmetricTensorResult(r); },
        [](WqDataTensorResult* r) {
            // The mapping of the first existing part result, 99 when there is none.
            int mapping = 99;
            for (int i = 0; i < r->GetNumParts(); ++i)
                if (WqDataPartTensorResult* p = r->GetPart(i))
                {
                    mapping = p->GetTensorType();
                    break;
                }
            // Unlike the scalar and vector cases, the mapping comes from a part result rather than
            // from the result itself.
            return new DataResultSymmetricTensor(r->GetResultID().resultId, resultMappingFromWq(mapping));
        },
        "wqTensor");

    updateList<DataResultDisplacement, WqDataDisplacements>(
        m_displacementResults, model, &WqDataFEMModel::GetNumDisplacements, &WqDataFEMModel::GetDisplacements,
        [ds](WqDataDisplacements* r) { return ds->findDisplacementResult(r); },
        [](WqDataDisplacements* r) { return new DataResultDisplacement(r->GetId()); }, "wqDisplacements");

    // Transformation and visibility objects belong to this group alone.
    if (!model || model->GetNumTransformations() == 0)
    {
        m_transformation.reset();
    }
    else
    {
        // Only the first transformation is read; the assertion states that the model carries
        // exactly one.
        UG_ASSERT_TEXT(model->GetNumTransformations() == 1, "m_femModel->GetNumTransformations() == 1", nullptr);
        WqDataTransformations* t = model->GetTransformations(0);
        UG_ASSERT_TEXT(t, "wqTransformation", nullptr);
        // A new object is made only when the database transformation differs by pointer, so an
        // unchanged one keeps its public object across updates.
        if (m_transformation.isNull() || m_transformation->priv()->wqResult() != t)
        {
            m_transformation = new DataResultTransformation();
            m_transformation->priv()->setWqResult(t);
        }
    }
    if (!model || model->GetNumVisibilityResults() == 0)
    {
        m_visibility.reset();
    }
    else
    {
        UG_ASSERT_TEXT(model->GetNumVisibilityResults() == 1, "m_femModel->GetNumVisibilityResults() == 1", nullptr);
        WqDataVisibilityResult* v = model->GetVisibilityResult(0);
        UG_ASSERT_TEXT(v, "wqVisibilityResult", nullptr);
        // Same rule as for the transformation: the object is kept while the database visibility
        // result is the same pointer.
        if (m_visibility.isNull() || m_visibility->priv()->wqResult() != v)
        {
            m_visibility = new DataResultVisibility();
            m_visibility->priv()->setWqResult(v);
        }
    }
}

DataResultScalar* DataResultGroupPrivate::findScalarResult(const WqDataScalarResult* result) const
{
    return findIn(m_scalarResults, result, "scalar");
}

DataResultVector* DataResultGroupPrivate::findVectorResult(const WqDataVectorResult* result) const
{
    return findIn(m_vectorResults, result, "vector");
}

DataResultSymmetricTensor* DataResultGroupPrivate::findSymmetricTensorResult(const WqDataTensorResult* result) const
{
    return findIn(m_tensorResults, result, "tensor");
}

DataResultDisplacement* DataResultGroupPrivate::findDisplacementResult(const WqDataDisplacements* result) const
{
    return findIn(m_displacementResults, result, "displacement");
}

// ---------------------------------------------------------------------------------------

DataResultGroup::DataResultGroup(DataGeometry* geometry) : m_pimpl(new DataResultGroupPrivate)
{
    // The group holds a reference to this geometry for its lifetime; the database model is
    // attached separately through setFemModel.
    m_pimpl->m_geometry = geometry;
}

DataResultGroup::~DataResultGroup()
{
    delete m_pimpl;
}

DataGeometry* DataResultGroup::geometry() const { return m_pimpl->m_geometry.get(); }

namespace {
template <class T>
T* at(const std::vector<PtrRef<T>>& list, std::size_t index)
{
    // An out-of-range index fails the assertion and, where assertions do not stop execution,
    // yields null instead of reading past the end.
    UG_ASSERT(index < list.size());
    return index < list.size() ? list[index].get() : nullptr;
}
} // namespace

std::size_t DataResultGroup::scalarResultCount() const { return m_pimpl->m_scalarResults.size(); }
DataResultScalar* DataResultGroup::scalarResult(std::size_t index) const { return at(m_pimpl->m_scalarResults, index); }
std::size_t DataResultGroup::vectorResultCount() const { return m_pimpl->m_vectorResults.size(); }
DataResultVector* DataResultGroup::vectorResult(std::size_t index) const { return at(m_pimpl->m_vectorResults, index); }
std::size_t DataResultGroup::displacementResultCount() const { return m_pimpl->m_displacementResults.size(); }
DataResultDisplacement* DataResultGroup::displacementResult(std::size_t index) const
{
    return at(m_pimpl->m_displacementResults, index);
}
std::size_t DataResultGroup::symmetricTensorResultCount() const { return m_pimpl->m_tensorResults.size(); }
DataResultSymmetricTensor* DataResultGroup::symmetricTensorResult(std::size_t index) const
{
    return at(m_pimpl->m_tensorResults, index);
}
// Both are null until an update finds the result in the model, and again after an update of a
// model without one.
DataResultTransformation* DataResultGroup::transformationResult() const { return m_pimpl->m_transformation.get(); }
DataResultVisibility* DataResultGroup::visibilityResult() const { return m_pimpl->m_visibility.get(); }

} // namespace ug
} // namespace mor
