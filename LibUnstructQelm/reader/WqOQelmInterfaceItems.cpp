// Precomputed items of a Qelm file as items of the model's managers, and the result infos
// that those items need. Current files describe each item in its own block; older files
// describe it in the case's legacy properties (property groups keyed by settings ids) and
// keep only its geometry in a generic item block.
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlElement.h"
#include "LibUnstructGrid/base/WqRGBImage.h"
#include "LibUnstructGrid/fem/WqOCutPlaneManager.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/legacy/WqLegacyProperty.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/WqOQelmImageJpeg.h"
#include "LibUnstructQelm/WqOQelmLegacyProperties.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "LibUnstructQelm/reader/WqOQelmInterface_p.h"

namespace {

// Class types of legacy property groups.
enum {
    // Compared with GetClassType() of each child group of the legacy root; cutting planes,
    // iso-surfaces, iso-volumes and particle traces yield result infos, while clipping settings
    // and part attributes only feed item attributes.
    CT_CLIPPING_SETTINGS = 112,
    CT_CUTPLANE = 115,
    CT_ISO_SURFACE = 116,
    CT_PARTICLE_TRACE = 117,
    CT_PART_ATTRIBUTES = 119,
    CT_ISO_VOLUME = 129
};

// Part types of part-attribute groups.
enum { PART_ISO_SURFACE = 1, PART_CUTPLANE = 2, PART_ISO_VOLUME = 4 };

// Settings ids read here.
enum {
    // Ids 10001 to 10005 are read together: a clipping plane counts only when all four
    // coefficients and the enable flag are present and the flag is true.
    PF_CS_PLANE_A = 10001,
    PF_CS_PLANE_B = 10002,
    PF_CS_PLANE_C = 10003,
    PF_CS_PLANE_D = 10004,
    PB_CS_ENABLE_PLANE = 10005,
    PV_CP_POSITION = 13002,
    PV_CP_NORMAL = 13003,
    PR_CP_MAP_SCALAR_RES_ID = 13004,
    PR_CP_MAP_VECTOR_RES_ID = 13005,
    PF_CP_GRID_SPACING = 13007,
    PB_CP_SHOW_REG_GRID_VECTORS = 13031,
    PI_CP_ASSOCIATED_CLIP_PLANE_ID = 13034,
    PF_IS_ISO_SCALAR_VALUE = 14002,
    PR_IS_ISO_SCALAR_RESULT_ID = 14003,
    PR_IS_MAP_SCALAR_RESULT_ID = 14004,
    PR_IS_MAP_VECTOR_RESULT_ID = 14005,
    PR_PT_TRACE_VECTOR_ID = 15007,
    PR_PT_MAP_SCALAR_RES_ID = 15008,
    PR_PT_MAP_VECTOR_ID = 15009,
    PB_PA_VISIBLE = 16001,
    PI_PA_DRAW_STYLE = 16002,
    PC_PA_DIFFUSE_FRONT = 16026,
    PB_PA_DRAW_FRINGE_COLORS = 16038,
    PC_PA_PART_COLOR = 16056,
    PF_IV_ISO_SCALAR_MIN_VALUE = 24002,
    PF_IV_ISO_SCALAR_MAX_VALUE = 24003,
    PR_IV_ISO_SCALAR_RESULT_ID = 24004,
    PR_IV_MAP_SCALAR_RESULT_ID = 24005,
    PR_IV_MAP_VECTOR_RESULT_ID = 24006
};

// The legacy properties of an operation: read on first need, released at its end.
struct LegacyRoot
{
    // The AddRef in the constructor is matched by the single Release in the destructor, which runs
    // on every return and on the bad_alloc path of the methods that own a LegacyRoot.
    WqLegacyPropertyGroupAPI* group = new WqLegacyPropertyGroupAPI();
    LegacyRoot() { group->AddRef(); }
    ~LegacyRoot() { group->Release(); }
    // Copying is deleted so that no copy can Release the same group a second time.
    LegacyRoot(const LegacyRoot&) = delete;
    LegacyRoot& operator=(const LegacyRoot&) = delete;
};

// The group of an item: the first child of that class whose second context id is the id.
const WqLegacyPropertyGroupAPI* ItemGroup(const WqLegacyPropertyGroupAPI* root, int classType, int id)
{
    // Linear scan of the root's direct children only. Null children are skipped, and when several
    // groups share class and id the first in order wins. Context ids are indexed from zero, so
    // index 1 is the second.
    for (int i = 0; i < root->GetNumGroups(); ++i) {
        const WqLegacyPropertyGroupAPI* g = root->GetGroup(i);
        if (g && g->GetClassType() == classType && g->GetContextID(1) == id)
            return g;
    }
    return nullptr;
}

// The part group of an item: class 119 with the part type second and the item id fourth.
const WqLegacyPropertyGroupAPI* PartGroup(const WqLegacyPropertyGroupAPI* root, int partType, int id)
{
    // Same scan as ItemGroup, but matching class 119 with context 1 as the part type and context 3
    // as the item id. For example, PartGroup(root, PART_ISO_SURFACE, 4) finds the first
    // part-attribute group with context ids 1 and 3 equal to 1 and 4.
    for (int i = 0; i < root->GetNumGroups(); ++i) {
        const WqLegacyPropertyGroupAPI* g = root->GetGroup(i);
        if (g && g->GetClassType() == CT_PART_ATTRIBUTES && g->GetContextID(1) == partType && g->GetContextID(3) == id)
            return g;
    }
    return nullptr;
}

// The part colour (16056, else 16026); false when the group has neither.
bool PartColor(const WqLegacyPropertyGroupAPI* part, uint8_t color[3])
{
    // A null part leaves v null and returns false before color is written, so on false the
    // caller's colour stays as it was. The part colour takes precedence, and the diffuse front
    // colour is only a fallback.
    const WqPropertyValue* v = part ? part->FindPropertyValue(PC_PA_PART_COLOR) : nullptr;
    if (!v && part)
        v = part->FindPropertyValue(PC_PA_DIFFUSE_FRONT);
    if (!v)
        return false;
    const WqColorRGB c = v->GetColor();
    color[0] = c.red;
    color[1] = c.green;
    color[2] = c.blue;
    return true;
}

void CopyColor(const gzn::Color3ub& from, uint8_t to[3])
{
    to[0] = from.r();
    to[1] = from.g();
    to[2] = from.b();
}

// Equal within a relative tolerance: both 0, the larger 0 and the other tiny, or a ratio
// within 1e-12 of 1.
bool NearlyEqual(double a, double b)
{
    // Exact equality first covers equal values, including both zero. Otherwise big keeps its sign,
    // so values of opposite sign give a negative ratio and fail: 2 and -2 give -1. Worked case:
    // 1.0 and 1.0000000000005 give a ratio of about 0.9999999999995, inside the band, so they
    // count as equal; 1.0 and 1.000000001 give about 0.999999999, outside it.
    if (a == b)
        return true;
    const double big = std::fabs(a) >= std::fabs(b) ? a : b;
    const double small = std::fabs(a) >= std::fabs(b) ? b : a;
    if (big == 0.0)
        return std::fabs(small) < 1e-60;
    const double ratio = small / big;
    return ratio >= 0.999999999999 && ratio <= 1.000000000001;
}

bool SameDirection(const WqVector& a, const WqVector& b)
{
    // Components are compared one by one, so a non-zero normal and its negation do not match.
    // Because a zero against any non-zero value gives a ratio of 0, a component of exactly 0 only
    // matches another exact 0.
    return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y) && NearlyEqual(a.z, b.z);
}

bool IsLegacyPartVisible(const WqLegacyPropertyGroupAPI* root, int partType, int id)
{
    // With no root there is nothing to hide the part, so it counts as visible.
    if (!root)
        return true;
    // Every matching part group is examined in order. A draw style of 7 hides the part at once,
    // and a visible flag decides at the first group that has it. A group with neither lets the
    // scan go on, and if no group decides, the part is visible.
    for (int i = 0; i < root->GetNumGroups(); ++i) {
        const WqLegacyPropertyGroupAPI* g = root->GetGroup(i);
        if (!g || g->GetClassType() != CT_PART_ATTRIBUTES || g->GetContextID(1) != partType || g->GetContextID(3) != id)
            continue;
        if (const WqPropertyValue* style = g->FindPropertyValue(PI_PA_DRAW_STYLE))
            if (style->GetInt() == 7)
                return false;
        if (const WqPropertyValue* visible = g->FindPropertyValue(PB_PA_VISIBLE))
            return visible->GetBool();
    }
    return true;
}

} // namespace

// =======================================================================================
// The legacy properties of a case

bool WqDataQelmInterface::ReadLegacyPropertiesFromArchive(int caseId, WqLegacyPropertyGroupAPI* root)
{
    // Fails without touching root when there is no archive access or no root to fill.
    if (!m_qelmAccess || !root)
        return false;
    try {
        QelmInfoCase info;
        // A failed lookup and a returned id of -1 are told apart: the first is an access error,
        // while the second means no case has that id.
        if (!m_qelmAccess->GetCaseByID(caseId, &info)) {
            QELM_IF_LOG(gzn::String("Error accessing file."));
            return false;
        }
        if (info.id == -1) {
            QELM_IF_LOG(gzn::String("The specified case does not exist (case ID %1)").arg(caseId));
            return false;
        }
        // The case document is read from info.documentPath and must have a root element named
        // Case; its Properties attribute names the properties file inside the case folder.
        gzn::ref<gzn::XmlDocument> caseDocument = gzn::XmlDocument::create();
        if (!m_qelmAccess->ReadXmlFile(info.documentPath, caseDocument.p())) {
            QELM_IF_LOG(gzn::String("Cannot read Case.xml file for case ID %1.").arg(caseId));
            return false;
        }
        const gzn::XmlElement* caseRoot = caseDocument->getRootElement();
        if (!caseRoot || caseRoot->name() != gzn::String("Case")) {
            QELM_IF_LOG(gzn::String("Invalid Case.xml file (case ID %1)").arg(caseId));
            return false;
        }
        const WqString name(caseRoot->getAttributeString("Properties"));
        // A case with a blank Properties name succeeds with root left empty. Callers that test
        // GetNumGroups() == 0 before each item will therefore call this again.
        if (name.IsBlank())
            return true;
        gzn::ref<gzn::XmlDocument> properties = gzn::XmlDocument::create();
        // The path is the case folder, the archive's separator and the name. The outcome of
        // WqLegacyPropertyXmlRead is not checked, so a readable file that yields no groups still
        // returns true.
        if (!m_qelmAccess->ReadXmlFile(info.folder + QelmAccess::PathSeparator() + name, properties.p())) {
            QELM_IF_LOG(gzn::String("Cannot read Properties.xml file for case ID %1").arg(caseId));
            return false;
        }
        WqLegacyPropertyXmlRead(*properties, root);
        return true;
    } catch (const std::bad_alloc&) {
        QELM_IF_LOG(gzn::String("Error accessing file."));
        return false;
    }
}

// =======================================================================================
// Items of the managers

void WqDataQelmInterface::AddPrecomputedCuttingPlanes(WqCutPlaneManager* manager)
{
    // Items come from two sources in order: per-plane blocks of current files, then generic item
    // blocks of older files, whose settings live in the legacy properties. A final pass marks
    // planes for clipping from the legacy clipping settings.
    if (!m_database || !manager)
        return;
    try {
        const int n = m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE);
        for (int i = 0; i < n; ++i) {
            QelmPrecomputedCuttingPlaneBlock* b = dynamic_cast<QelmPrecomputedCuttingPlaneBlock*>(
                m_database->GetBlock(QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE, i));
            // A block that fails to cast or read, or that belongs to another case, is skipped
            // rather than ending the loop.
            if (!b || !b->ReadBlock() || b->GetCaseID() != m_caseId)
                continue;
            // The stored cutting-plane id is used when it is non-negative; otherwise the block's
            // own id is used. A negative index from AddItem skips the block.
            const int id = b->GetCuttingPlaneID() >= 0 ? b->GetCuttingPlaneID() : b->GetID();
            const int index = manager->AddItem(id, false);
            if (index < 0)
                continue;
            WqCutPlaneParameters* p = manager->GetParameters(index);
            WqCutPlaneAttributes* a = manager->GetAttributes(index);
            p->SetPoint(b->GetPoint());
            p->SetNormal(b->GetNormal());
            // Results from these blocks carry section id -1, which AddPrecomputedResultInfo never
            // records as a section.
            p->SetScalarResult(WqResultID(b->GetMapScalarResultID(), -1));
            p->SetVectorResult(WqResultID(b->GetMapVectorResultID(), -1));
            p->SetGridSpacing(b->GetGridSpacing(), false);
            p->SetPrecomputed(true);
            a->m_flag1 = true;
            a->m_flag2 = true;
            a->m_surfaceVisible = b->GetSurfaceVisible();
            CopyColor(b->GetSurfaceColor(), a->m_surfaceColor);
            a->m_opacity = b->GetOpacity();
            a->m_specularIntensity = b->GetSpecularIntensity();
            a->m_useClipping = b->GetUseClipping();
            a->m_gridLinesVisible = b->GetGridLinesVisible();
            a->SetDrawStyleFromName(b->GetDrawStyle());
        }

        // With no generic item blocks the method ends here, so neither the legacy properties nor
        // the clipping-settings pass is reached; such files get clipping only from GetUseClipping.
        const int items = m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_ITEM);
        if (items == 0)
            return;
        // One properties tree serves the legacy items and the clipping pass. It is read by the
        // first matching item, or by the clipping pass if no item matched.
        LegacyRoot root;
        // Holds the clipping-plane ids named by legacy cutting planes. The clipping pass leaves
        // those ids out, because their cutting planes already had clipping turned on.
        WqIntArray associated;
        for (int i = 0; i < items; ++i) {
            QelmPrecomputedItemBlock* b =
                dynamic_cast<QelmPrecomputedItemBlock*>(m_database->GetBlock(QELM_BLOCK_PRECOMPUTED_ITEM, i));
            if (!b || !b->ReadBlock() || b->GetItemType() != QELM_PRECOMPUTED_CUT_PLANE || b->GetCaseID() != m_caseId)
                continue;
            const int id = b->GetItemID();
            const int index = manager->AddItem(id, false);
            if (index < 0)
                continue;
            // This check repeats for each item, so an empty or failed read is tried again on the
            // next one.
            if (root.group->GetNumGroups() == 0)
                ReadLegacyPropertiesFromArchive(m_caseId, root.group);
            WqCutPlaneParameters* p = manager->GetParameters(index);
            WqCutPlaneAttributes* a = manager->GetAttributes(index);
            // Each setting overrides only when it is present; a missing group or property leaves
            // the manager's defaults for that item.
            if (const WqLegacyPropertyGroupAPI* g = ItemGroup(root.group, CT_CUTPLANE, id)) {
                if (const WqPropertyValue* v = g->FindPropertyValue(PV_CP_POSITION))
                    p->SetPoint(v->GetVector());
                if (const WqPropertyValue* v = g->FindPropertyValue(PV_CP_NORMAL))
                    p->SetNormal(v->GetVector());
                if (const WqPropertyValue* v = g->FindPropertyValue(PR_CP_MAP_SCALAR_RES_ID))
                    p->SetScalarResult(WqResultID(v->GetResultID().resultId, -1));
                // The vector result is taken only when the regular-grid-vector flag is true, and a
                // missing flag counts as true.
                if (g->GetPropertyBool(PB_CP_SHOW_REG_GRID_VECTORS, true))
                    if (const WqPropertyValue* v = g->FindPropertyValue(PR_CP_MAP_VECTOR_RES_ID))
                        p->SetVectorResult(WqResultID(v->GetResultID().resultId, -1));
                if (const WqPropertyValue* v = g->FindPropertyValue(PF_CP_GRID_SPACING))
                    p->SetGridSpacing(v->GetFloat(), false);
                // A non-negative associated clip id both records the id and turns clipping on for
                // this plane; a negative one does neither.
                if (const WqPropertyValue* v = g->FindPropertyValue(PI_CP_ASSOCIATED_CLIP_PLANE_ID)) {
                    if (v->GetInt() >= 0) {
                        associated.Add(v->GetInt());
                        a->m_useClipping = true;
                    }
                }
            }
            // If the part has no colour, the surface colour keeps its default. A draw style of 5
            // hides the surface.
            if (const WqLegacyPropertyGroupAPI* part = PartGroup(root.group, PART_CUTPLANE, id)) {
                PartColor(part, a->m_surfaceColor);
                if (const WqPropertyValue* style = part->FindPropertyValue(PI_PA_DRAW_STYLE))
                    if (style->GetInt() == 5)
                        a->m_surfaceVisible = false;
            }
            p->SetPrecomputed(true);
        }

        // Enabled clipping planes that no cutting plane names go to the cutting plane they
        // face: same normal, the smallest signed distance of its point.
        if (root.group->GetNumGroups() == 0)
            ReadLegacyPropertiesFromArchive(m_caseId, root.group);
        // Only clipping-settings groups whose second context id is not in associated are
        // considered, and of those only enabled ones with all four coefficients present.
        for (int i = 0; i < root.group->GetNumGroups(); ++i) {
            const WqLegacyPropertyGroupAPI* g = root.group->GetGroup(i);
            if (!g || g->GetClassType() != CT_CLIPPING_SETTINGS || associated.Find(g->GetContextID(1), 0) >= 0)
                continue;
            const WqPropertyValue* va = g->FindPropertyValue(PF_CS_PLANE_A);
            const WqPropertyValue* vb = g->FindPropertyValue(PF_CS_PLANE_B);
            const WqPropertyValue* vc = g->FindPropertyValue(PF_CS_PLANE_C);
            const WqPropertyValue* vd = g->FindPropertyValue(PF_CS_PLANE_D);
            const WqPropertyValue* ve = g->FindPropertyValue(PB_CS_ENABLE_PLANE);
            if (!va || !vb || !vc || !vd || !ve || !ve->GetBool())
                continue;
            // The plane is A x + B y + C z + D = 0. The normal is normalised for the direction
            // test, and the raw length turns the plane value at a point into a signed distance.
            // For A=0, B=0, C=2, D=-4 and a cutting plane through (0,0,3) with normal (0,0,1), the
            // distance is (6 - 4) / 2 = 1.
            const double A = va->GetFloat(), B = vb->GetFloat(), C = vc->GetFloat(), D = vd->GetFloat();
            WqVector normal(A, B, C);
            normal.Normalize();
            const double length = std::sqrt(A * A + B * B + C * C);
            int best = -1;
            // The search starts at 1e308, which is below DBL_MAX. When A, B and C are all zero,
            // every distance is DBL_MAX, so no plane is ever picked.
            double bestDistance = 1e308;
            // Every plane in the manager is a candidate, including those added by the first loop.
            // The smallest signed distance wins, so a plane on the negative side beats any on the
            // positive side, and ties keep the first plane found.
            for (int k = 0; k < manager->GetNumPlanes(); ++k) {
                const WqCutPlaneParameters* p = manager->GetParameters(k);
                if (!p || !SameDirection(p->GetNormal(), normal))
                    continue;
                const WqVector& q = p->GetPoint();
                const double distance = length > 0.0 ? (A * q.x + B * q.y + C * q.z + D) / length : DBL_MAX;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = k;
                }
            }
            // Only the chosen plane is changed; if no plane has the same normal, the clipping
            // setting has no effect.
            if (best >= 0)
                manager->GetAttributes(best)->m_useClipping = true;
        }
    } catch (const std::bad_alloc&) {
        // Planes added before the allocation failure stay in the manager with whatever had been
        // set so far.
        QELM_IF_LOG(gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// Same two-pass pattern as the cutting planes, without the clipping pass: current iso-surface
// blocks first, then generic items that take their settings from legacy properties.
void WqDataQelmInterface::AddPrecomputedIsosurfaces(WqIsoSurfaceManager* manager)
{
    if (!m_database || !manager)
        return;
    try {
        const int n = m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_ISOSURFACE);
        for (int i = 0; i < n; ++i) {
            QelmPrecomputedIsosurfaceBlock* b = dynamic_cast<QelmPrecomputedIsosurfaceBlock*>(
                m_database->GetBlock(QELM_BLOCK_PRECOMPUTED_ISOSURFACE, i));
            if (!b || !b->ReadBlock() || b->GetCaseID() != m_caseId)
                continue;
            const int index = manager->AddItem(b->GetIsosurfaceID() >= 0 ? b->GetIsosurfaceID() : b->GetID(), false);
            if (index < 0)
                continue;
            WqIsoSurfaceParameters* p = manager->GetParameters(index);
            WqIsoSurfaceAttributes* a = manager->GetAttributes(index);
            p->SetIsoValue(b->GetIsoValue());
            // Current blocks store bare result ids (section -1), while the legacy groups below
            // supply whole result ids, section included.
            p->SetIsoResult(WqResultID(b->GetIsoScalarResultID(), -1));
            p->SetResult2(WqResultID(b->GetMapScalarResultID(), -1));
            p->SetResult3(WqResultID(b->GetMapVectorResultID(), -1));
            p->SetPrecomputed(true);
            a->m_surfaceVisible = b->GetSurfaceVisible();
            CopyColor(b->GetSurfaceColor(), a->m_surfaceColor);
            a->m_opacity = b->GetOpacity();
            a->m_specularIntensity = b->GetSpecularIntensity();
            a->SetDrawStyleFromName(b->GetDrawStyle());
        }
        // Unlike the cutting planes, the tree is created even when no generic item blocks exist;
        // it is still read only when a matching item is found.
        LegacyRoot root;
        const int items = m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_ITEM);
        for (int i = 0; i < items; ++i) {
            QelmPrecomputedItemBlock* b =
                dynamic_cast<QelmPrecomputedItemBlock*>(m_database->GetBlock(QELM_BLOCK_PRECOMPUTED_ITEM, i));
            if (!b || !b->ReadBlock() || b->GetItemType() != QELM_PRECOMPUTED_ISOSURFACE || b->GetCaseID() != m_caseId)
                continue;
            const int id = b->GetItemID();
            const int index = manager->AddItem(id, false);
            if (index < 0)
                continue;
            if (root.group->GetNumGroups() == 0)
                ReadLegacyPropertiesFromArchive(m_caseId, root.group);
            WqIsoSurfaceParameters* p = manager->GetParameters(index);
            WqIsoSurfaceAttributes* a = manager->GetAttributes(index);
            if (const WqLegacyPropertyGroupAPI* g = ItemGroup(root.group, CT_ISO_SURFACE, id)) {
                if (const WqPropertyValue* v = g->FindPropertyValue(PF_IS_ISO_SCALAR_VALUE))
                    p->SetIsoValue(v->GetFloat());
                if (const WqPropertyValue* v = g->FindPropertyValue(PR_IS_ISO_SCALAR_RESULT_ID))
                    p->SetIsoResult(v->GetResultID());
                if (const WqPropertyValue* v = g->FindPropertyValue(PR_IS_MAP_SCALAR_RESULT_ID))
                    p->SetResult2(v->GetResultID());
                if (const WqPropertyValue* v = g->FindPropertyValue(PR_IS_MAP_VECTOR_RESULT_ID))
                    p->SetResult3(v->GetResultID());
                // Visibility is set only when the item group exists; otherwise the attribute keeps
                // its default.
                a->m_surfaceVisible = IsLegacyIsosurfaceVisible(root.group, id);
            }
            if (const WqLegacyPropertyGroupAPI* part = PartGroup(root.group, PART_ISO_SURFACE, id)) {
                PartColor(part, a->m_surfaceColor);
                // With fringe colours on and no result id at index 1 of the parameters, all three
                // channels of the surface colour are set to 150, overriding the part colour.
                if (part->GetPropertyBool(PB_PA_DRAW_FRINGE_COLORS, false) && p->GetResult(1).resultId < 0) {
                    a->m_surfaceColor[0] = a->m_surfaceColor[1] = a->m_surfaceColor[2] = 150;
                }
            }
            // The item is marked precomputed whether or not any legacy group was found.
            p->SetPrecomputed(true);
        }
    } catch (const std::bad_alloc&) {
        QELM_IF_LOG(gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// Same two passes as the iso-surfaces, plus loading the texture that each current block may name.
void WqDataQelmInterface::AddPrecomputedIsovolumes(WqIsoVolumeManager* manager)
{
    if (!m_database || !manager)
        return;
    try {
        const int n = m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_ISOVOLUME);
        for (int i = 0; i < n; ++i) {
            QelmPrecomputedIsovolumeBlock* b = dynamic_cast<QelmPrecomputedIsovolumeBlock*>(
                m_database->GetBlock(QELM_BLOCK_PRECOMPUTED_ISOVOLUME, i));
            if (!b || !b->ReadBlock() || b->GetCaseID() != m_caseId)
                continue;
            const int index = manager->AddItem(b->GetIsovolumeID() >= 0 ? b->GetIsovolumeID() : b->GetID(), false);
            if (index < 0)
                continue;
            WqIsoVolumeParameters* p = manager->GetParameters(index);
            WqIsoVolumeAttributes* a = manager->GetAttributes(index);
            // The minimum of the range goes to the iso value and the maximum goes to SetMaximum.
            p->SetIsoValue(b->GetMinIsoValue());
            p->SetMaximum(b->GetMaxIsoValue());
            p->SetResult2(WqResultID(b->GetIsoScalarResultID(), -1));
            p->SetResult3(WqResultID(b->GetMapScalarResultID(), -1));
            p->SetResult4(WqResultID(b->GetMapVectorResultID(), -1));
            p->SetPrecomputed(true);
            a->m_surfaceVisible = b->GetSurfaceVisible();
            CopyColor(b->GetSurfaceColor(), a->m_surfaceColor);
            a->m_opacity = b->GetOpacity();
            a->m_specularIntensity = b->GetSpecularIntensity();
            a->SetDrawStyleFromName(b->GetDrawStyle());

            // A blank texture name ends this block's work; the remaining steps apply only to
            // textured blocks.
            const WqString texture = b->GetTextureName();
            if (texture.IsBlank())
                continue;
            QelmInfoCase info;
            // A failed case lookup returns from the whole method, so later blocks and every legacy
            // item are not added.
            if (!m_qelmAccess->GetCaseByID(m_caseId, &info)) {
                QELM_IF_LOG(gzn::String("Error accessing file."));
                return;
            }
            // The entry name built with true is tried first. If the archive has no such file, the
            // one built with false is used without another check, and a failed read is reported
            // below.
            WqString entry = QelmTextureEntryName(texture, info.folder, true);
            if (m_qelmAccess->InternalFindFile(entry, QelmAccess::LOG_SILENT) < 0)
                entry = QelmTextureEntryName(texture, info.folder, false);
            // The local reference taken by AddRef is dropped on both paths: at once on failure,
            // and after SetTexture on success.
            WqRGBImage* image = new WqRGBImage();
            image->AddRef();
            // A failed image read also returns from the whole method, just like a failed case
            // lookup.
            if (!m_qelmAccess->ReadImage(entry, image)) {
                image->Release();
                QELM_IF_LOG(gzn::String("Error reading texture '%1'").arg(entry.ToGznString()));
                return;
            }
            image->SetName(texture);
            a->SetTexture(image);
            image->Release();
            // Environment mapping is set only for blocks whose texture loaded.
            a->SetEnvironmentMapping(b->GetEnvironmentMapping());
        }
        LegacyRoot root;
        const int items = m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_ITEM);
        for (int i = 0; i < items; ++i) {
            QelmPrecomputedItemBlock* b =
                dynamic_cast<QelmPrecomputedItemBlock*>(m_database->GetBlock(QELM_BLOCK_PRECOMPUTED_ITEM, i));
            if (!b || !b->ReadBlock() || b->GetItemType() != QELM_PRECOMPUTED_ISOVOLUME || b->GetCaseID() != m_caseId)
                continue;
            const int id = b->GetItemID();
            const int index = manager->AddItem(id, false);
            if (index < 0)
                continue;
            if (root.group->GetNumGroups() == 0)
                ReadLegacyPropertiesFromArchive(m_caseId, root.group);
            WqIsoVolumeParameters* p = manager->GetParameters(index);
            WqIsoVolumeAttributes* a = manager->GetAttributes(index);
            if (const WqLegacyPropertyGroupAPI* g = ItemGroup(root.group, CT_ISO_VOLUME, id)) {
                if (const WqPropertyValue* v = g->FindPropertyValue(PF_IV_ISO_SCALAR_MIN_VALUE))
                    p->SetIsoValue(v->GetFloat());
                if (const WqPropertyValue* v = g->FindPropertyValue(PF_IV_ISO_SCALAR_MAX_VALUE))
                    p->SetMaximum(v->GetFloat());
                if (const WqPropertyValue* v = g->FindPropertyValue(PR_IV_ISO_SCALAR_RESULT_ID))
                    p->SetResult2(v->GetResultID());
                if (const WqPropertyValue* v = g->FindPropertyValue(PR_IV_MAP_SCALAR_RESULT_ID))
                    p->SetResult3(v->GetResultID());
                if (const WqPropertyValue* v = g->FindPropertyValue(PR_IV_MAP_VECTOR_RESULT_ID))
                    p->SetResult4(v->GetResultID());
                // Visibility comes from the iso-volume part type, even though the colour below
                // comes from iso-surface parts.
                a->m_surfaceVisible = IsLegacyIsovolumeVisible(root.group, id);
            }
            // The colour is looked up among the iso-surface parts, as older files store it.
            if (const WqLegacyPropertyGroupAPI* part = PartGroup(root.group, PART_ISO_SURFACE, id)) {
                PartColor(part, a->m_surfaceColor);
                // Same rule as for iso-surfaces, but tested on GetVolumeResult(1).
                if (part->GetPropertyBool(PB_PA_DRAW_FRINGE_COLORS, false) && p->GetVolumeResult(1).resultId < 0) {
                    a->m_surfaceColor[0] = a->m_surfaceColor[1] = a->m_surfaceColor[2] = 150;
                }
            }
            p->SetPrecomputed(true);
        }
    } catch (const std::bad_alloc&) {
        QELM_IF_LOG(gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// Both wrappers pass their own part type to IsLegacyPartVisible, so a null root gives true.
bool WqDataQelmInterface::IsLegacyIsosurfaceVisible(const WqLegacyPropertyGroupAPI* root, int id)
{
    return IsLegacyPartVisible(root, PART_ISO_SURFACE, id);
}

bool WqDataQelmInterface::IsLegacyIsovolumeVisible(const WqLegacyPropertyGroupAPI* root, int id)
{
    return IsLegacyPartVisible(root, PART_ISO_VOLUME, id);
}

// =======================================================================================
// Result infos of precomputed items

void WqDataQelmInterface::AddPrecomputedResultInfo(WqDataResultInfoINPArray* list, const WqResultID& id, int type,
                                                   const char* name)
{
    // Finds the first non-null info whose id equals id.resultId; the loop stops at that match.
    WqDataResultInfo* info = nullptr;
    for (int i = 0; i < list->GetCount() && !info; ++i)
        if (list->Get(i) && list->Get(i)->GetId() == id.resultId)
            info = list->Get(i);
    // A new info is made only for a non-negative result id that is not yet listed. It gets node
    // mapping and the given type and name.
    if (!info && id.resultId >= 0) {
        // The unique_ptr owns the info until Add accepts it. If Add returns a negative index, the
        // info is destroyed and no section is recorded.
        std::unique_ptr<WqDataResultInfo> created(new WqDataResultInfo());
        created->SetId(id.resultId);
        created->SetName(WqString(name));
        created->SetType(type);
        created->SetMapping(WQFEM_RESMAPPING_NODE);
        if (list->Add(created.get()) < 0)
            return;
        info = created.release();
    }
    // Section ids are kept unique per info. Worked trace: (7,-1) creates info 7 with no sections,
    // (7,3) then adds section 3 to it, and a second (7,3) changes nothing.
    if (info && id.sectionId >= 0 && info->GetSectionIds().Find(id.sectionId, 0) < 0)
        info->GetSectionIds().Add(id.sectionId);
}

void WqDataQelmInterface::AddPrecomputedScalarResultInfo(WqDataResultInfoINPArray* list, const WqResultID& id)
{
    // Every scalar info created here gets type 1 and the same name. An id that is already listed
    // keeps its existing name and type and can only gain sections.
    AddPrecomputedResultInfo(list, id, 1, "Precomputed cut/iso/pt scalar");
}

void WqDataQelmInterface::AddPrecomputedVectorResultInfo(WqDataResultInfoINPArray* list, const WqResultID& id)
{
    // The vector counterpart, with type 2 and its own fixed name.
    AddPrecomputedResultInfo(list, id, 2, "Precomputed cut/iso/pt vector");
}

void WqDataQelmInterface::AddResultInfoFromLegacyProperties(WqDatabaseMetaData* metaData)
{
    // If the properties cannot be read, no infos are added; a readable but empty set adds none
    // either.
    LegacyRoot root;
    if (!ReadLegacyPropertiesFromArchive(m_caseId, root.group))
        return;
    WqDataResultInfoINPArray* scalars = &metaData->GetScalarResultInfos();
    WqDataResultInfoINPArray* vectors = &metaData->GetVectorResultInfos();
    // The lambda routes by comparing list with scalars, so any other list goes through the vector
    // path; a missing key adds nothing.
    auto add = [&](const WqLegacyPropertyGroupAPI* g, int key, WqDataResultInfoINPArray* list) {
        if (const WqPropertyValue* v = g->FindPropertyValue(key)) {
            if (list == scalars)
                AddPrecomputedScalarResultInfo(list, v->GetResultID());
            else
                AddPrecomputedVectorResultInfo(list, v->GetResultID());
        }
    };
    // Every group at the root's top level is checked by class. Other classes, including clipping
    // settings and part attributes, contribute nothing.
    for (int i = 0; i < root.group->GetNumGroups(); ++i) {
        const WqLegacyPropertyGroupAPI* g = root.group->GetGroup(i);
        if (!g)
            continue;
        switch (g->GetClassType()) {
        case CT_CUTPLANE:
            add(g, PR_CP_MAP_SCALAR_RES_ID, scalars);
            add(g, PR_CP_MAP_VECTOR_RES_ID, vectors);
            break;
        case CT_ISO_SURFACE:
            add(g, PR_IS_ISO_SCALAR_RESULT_ID, scalars);
            add(g, PR_IS_MAP_SCALAR_RESULT_ID, scalars);
            add(g, PR_IS_MAP_VECTOR_RESULT_ID, vectors);
            break;
        case CT_ISO_VOLUME:
            add(g, PR_IV_ISO_SCALAR_RESULT_ID, scalars);
            add(g, PR_IV_MAP_SCALAR_RESULT_ID, scalars);
            add(g, PR_IV_MAP_VECTOR_RESULT_ID, vectors);
            break;
        // Particle traces add both the traced vector and the mapped vector.
        case CT_PARTICLE_TRACE:
            add(g, PR_PT_MAP_SCALAR_RES_ID, scalars);
            add(g, PR_PT_TRACE_VECTOR_ID, vectors);
            add(g, PR_PT_MAP_VECTOR_ID, vectors);
            break;
        default:
            break;
        }
    }
}

void WqDataQelmInterface::AddResultInfoFromPrecomputedItems(WqDatabaseMetaData* metaData)
{
    // Unlike the manager methods, blocks are not filtered by case id, so the results of
    // precomputed items of every case are listed.
    if (!m_database)
        return;
    WqDataResultInfoINPArray* scalars = &metaData->GetScalarResultInfos();
    WqDataResultInfoINPArray* vectors = &metaData->GetVectorResultInfos();
    // The kinds are visited in this fixed order, and each block is visited once.
    static const int kinds[] = {QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE, QELM_BLOCK_PRECOMPUTED_ISOSURFACE,
                                QELM_BLOCK_PRECOMPUTED_ISOVOLUME, QELM_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP};
    for (int kind : kinds) {
        const int n = m_database->GetNumBlocks(kind);
        for (int i = 0; i < n; ++i) {
            QelmBlock* block = m_database->GetBlock(kind, i);
            if (!block)
                continue;
            // One unreadable block stops the whole method, including kinds not yet visited, while
            // infos already added stay.
            if (!block->ReadBlock()) {
                QELM_IF_LOG(gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
                return;
            }
            // The actual block type picks which ids are used. A block of none of the four types
            // adds nothing, and a negative result id creates no new info.
            if (auto* c = dynamic_cast<QelmPrecomputedCuttingPlaneBlock*>(block)) {
                AddPrecomputedScalarResultInfo(scalars, WqResultID(c->GetMapScalarResultID(), -1));
                AddPrecomputedVectorResultInfo(vectors, WqResultID(c->GetMapVectorResultID(), -1));
            } else if (auto* s = dynamic_cast<QelmPrecomputedIsosurfaceBlock*>(block)) {
                AddPrecomputedScalarResultInfo(scalars, WqResultID(s->GetIsoScalarResultID(), -1));
                AddPrecomputedScalarResultInfo(scalars, WqResultID(s->GetMapScalarResultID(), -1));
                AddPrecomputedVectorResultInfo(vectors, WqResultID(s->GetMapVectorResultID(), -1));
            } else if (auto* v = dynamic_cast<QelmPrecomputedIsovolumeBlock*>(block)) {
                AddPrecomputedScalarResultInfo(scalars, WqResultID(v->GetIsoScalarResultID(), -1));
                AddPrecomputedScalarResultInfo(scalars, WqResultID(v->GetMapScalarResultID(), -1));
                AddPrecomputedVectorResultInfo(vectors, WqResultID(v->GetMapVectorResultID(), -1));
            } else if (auto* t = dynamic_cast<QelmPrecomputedParticleTraceGroupBlock*>(block)) {
                AddPrecomputedScalarResultInfo(scalars, WqResultID(t->GetMapScalarResultID(), -1));
                AddPrecomputedVectorResultInfo(vectors, WqResultID(t->GetVectorResultID(), -1));
            }
        }
    }
}
