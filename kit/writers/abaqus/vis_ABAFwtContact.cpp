// The contact section of the Abaqus deck: for each contact pair its master and slave
// surfaces, then a co-simulation export and import, or a *CONTACT PAIR with its surface
// interaction.
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/writers/abaqus/vis_ABAFwt.h"
#include "kit/writers/abaqus/vis_ABAFwtUtil.h"

using namespace abafwt;

namespace {

// The name of a set of the table equal to the list and of a set type other than 0; empty
// when there is none.
std::string EqualSet(vsy_HashTable* table, vis_IdTran* list)
{
    // Without a table nothing can match, so the caller writes its own numbered surface instead.
    if (!table)
        return "";
    vis_IdTran* found = nullptr;
    vis_IdTranFindEqual(table, list, &found);
    int type = 0;
    if (found)
        vis_IdTranGetType(found, &type);
    // A set is reused by name only when its members match and its type is not 0; a matching set of
    // type 0 is treated as no match.
    if (!found || type == 0)
        return "";
    char name[VIS_NAME_SIZE + 8] = {};
    vis_IdTranGetName(found, name);
    std::string s = name;
    // Dots become underscores, the same replacement DeckName makes when the sets themselves are
    // written.
    for (char& c : s)
        if (c == '.')
            c = '_';
    return s;
}

// The faces (edges) of the elements recorded on a side, as *SURFACE data lines.
void FaceLines(vis_ABAFwt* fwt, std::FILE* file, vis_CPair* cp, int side, int enttype)
{
    // Each element index 1..numelem is scanned. Side 1 reads the master mask and any other side
    // reads the slave mask. Bit no-1 of the mask marks entity no.
    for (int e = 1; e <= fwt->numelem; ++e) {
        int mask = 0;
        if (side == 1)
            vis_CPairMasterElemNo(cp, e, &mask);
        else
            vis_CPairSlaveNo(cp, e, &mask);
        if (mask == 0)
            continue;
        const int feature = ElemAssoc(fwt, kFeature, e);
        // The count asks the grid function for entity type 2 on edge sides and 3 otherwise. The
        // loop also stops at 32, the bits an int mask can hold.
        const int count = vis_GridFun_ElemNum(fwt->gridfun, enttype == 2 ? 2 : 3, e);
        int shape = -1, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(fwt->connect, e, &shape, &maxi, &maxj, &maxk);
        for (int no = 1; no <= count && no <= 32; ++no) {
            // For example, mask 5 (binary 101) selects entities 1 and 3 of the element.
            if (!(static_cast<unsigned>(mask) & (1u << (no - 1))))
                continue;
            // Solids map the face through vis_ABAFwt_FaceNumber. Shells and membranes write SPOS
            // for every set bit whatever its number. Other features write no line.
            if (feature == kSolid)
                std::fprintf(file, "%d,S%d\n", ElemId(fwt, e), vis_ABAFwt_FaceNumber(shape, no));
            else if (feature == kShell || feature == kMembrane)
                std::fprintf(file, "%d,SPOS\n", ElemId(fwt, e));
        }
    }
}

} // namespace

void vis_ABAFwt_WriteContactPairs(vis_ABAFwt* fwt, std::FILE* file, int analysis)
{
    // FaceLines reads element topology from connect, so a pair table without connectivity writes
    // nothing.
    if (!fwt->cpair || !fwt->connect)
        return;
    std::fputs("**         Contact pair, Co-simulation and Tie\n", file);
    // The key c of each pair also numbers the MASTERc, SLAVEc and CPAIRc names written for it.
    vsy_HashTableVisit(fwt->cpair, true, [&](int c, void* value) {
        auto* cp = static_cast<vis_CPair*>(value);
        int mastent = 0, slavent = 0, ctype = 0;
        vis_CPairInq(cp, &mastent, &slavent);
        vis_CPairGetType(cp, &ctype);
        std::string master;
        // One id list serves the master and slave lookups and is released after both. If it can't
        // be made, no set is matched and inline surfaces are written.
        vis_IdTran* list = vis_IdTranBegin();
        if (list && fwt->entsets) {
            vis_CPairFaceIdTran(cp, 1, list);
            master = EqualSet(fwt->entsets, list);
        }
        // With no matching face set, an inline element surface is written from the master masks;
        // pair 3, for example, gives MASTER3.
        if (master.empty()) {
            master = "MASTER" + std::to_string(c);
            std::fprintf(file, "*SURFACE, TYPE=ELEMENT, NAME=%s\n", master.c_str());
            FaceLines(fwt, file, cp, 1, mastent);
        }
        // A pair whose slaves are neither nodes nor faces nor edges names its master
        // surface on both sides: the only surface the deck holds for it.
        std::string slave = master;
        if (slavent == VIS_CPAIR_NODE) {
            slave.clear();
            if (list && fwt->nodesets) {
                // The list still holds the master faces, so it is cleared before the slave nodes
                // are gathered.
                vis_IdTranClear(list);
                vis_CPairSlaveNodeIdTran(cp, list);
                slave = EqualSet(fwt->nodesets, list);
            }
            if (slave.empty()) {
                slave = "SLAVE" + std::to_string(c);
                std::fprintf(file, "*SURFACE, TYPE=NODE, NAME=%s\n", slave.c_str());
                // Every flagged node with a nonzero feature gets one line: its id, then its area,
                // or an empty field when the area is 0.
                for (int n = 1; n <= fwt->numnode; ++n) {
                    int flag = 0;
                    vis_CPairSlaveNo(cp, n, &flag);
                    if (!flag || NodeAssoc(fwt, kFeature, n) == 0)
                        continue;
                    double area = 0.0;
                    vis_CPairSlaveArea(cp, n, &area);
                    std::fprintf(file, "%d", NodeId(fwt, n));
                    if (area != 0.0)
                        vis_ABAFwt_WriteReal(file, 1, area, 1);
                    else
                        vis_ABAFwt_WriteEmptyField(file, 1, 1);
                }
            }
        } else if (slavent == VIS_CPAIR_EDGE || slavent == VIS_CPAIR_FACE) {
            // Edge and face slaves are matched against the entity sets, just as the master is,
            // using side 2 of the pair.
            slave.clear();
            if (list && fwt->entsets) {
                vis_IdTranClear(list);
                vis_CPairFaceIdTran(cp, 2, list);
                slave = EqualSet(fwt->entsets, list);
            }
            if (slave.empty()) {
                slave = "SLAVE" + std::to_string(c);
                std::fprintf(file, "*SURFACE, TYPE=ELEMENT, NAME=%s\n", slave.c_str());
                FaceLines(fwt, file, cp, 2, slavent);
            }
        }
        if (list)
            vis_IdTranEnd(list);
        // A co-simulation pair writes only an export and an import of the slave surface. Analysis
        // 1 exchanges U and CF, any other analysis NT and HFL. The return ends this pair's visit,
        // so no *CONTACT PAIR follows.
        if (ctype == VIS_CPAIR_COSIM) {
            std::fputs("*CO-SIMULATION,EXPORT\n", file);
            std::fprintf(file, analysis == 1 ? "%s, U\n" : "%s, NT\n", slave.c_str());
            std::fputs("*CO-SIMULATION,IMPORT\n", file);
            std::fprintf(file, analysis == 1 ? "%s, CF\n" : "%s, HFL\n", slave.c_str());
            return;
        }
        const auto set = [&](int type) {
            int flag = 0;
            vis_CPairValueFlag(cp, type, &flag);
            return flag != 0;
        };
        const auto real = [&](int type) {
            double v = 0.0;
            vis_CPairValueDouble(cp, type, &v);
            return v;
        };
        const auto integer = [&](int type) {
            int v = 0;
            vis_CPairValueInteger(cp, type, &v);
            return v;
        };
        std::fputs("*CONTACT PAIR", file);
        // Value types 1, 6, 5 and 4 each add a real parameter only when their flag is set.
        const std::pair<int, const char*> params[4] = {{1, "ADJUST"}, {6, "EXTENSION ZONE"}, {5, "HCRIT"}, {4, "SMOOTH"}};
        for (const auto& [type, word] : params)
            if (set(type))
                vis_ABAFwt_WriteParamReal(file, word, real(type));
        if (set(2) && integer(2) != 0)
            std::fputs(", SMALL SLIDING", file);
        // Value 0 holds the property id whose element property supplies TIED and the surface
        // behaviour.
        const int pid = set(0) ? integer(0) : 0;
        auto* ep = pid != 0 ? static_cast<vis_EProp*>(Lookup(fwt->eprop, pid)) : nullptr;
        if (ep) {
            int flag = 0;
            vis_EPropValueFlag(ep, 136, &flag);
            // When value 136 is flagged on the property, a zero ADJUST is added unless value 1
            // already wrote ADJUST above. The TIED word depends only on the value being nonzero.
            if (flag == 1) {
                int tied = 0;
                vis_EPropValueInteger(ep, 136, &tied);
                if (tied != 0)
                    std::fputs(", TIED", file);
                if (!set(1))
                    vis_ABAFwt_WriteParamReal(file, "ADJUST", 0.0);
            }
        }
        std::fprintf(file, ", INTERACTION=CPAIR%d\n", c);
        // The data line lists the slave first. A nonzero value 7 adds the reversed line as well.
        std::fprintf(file, "%s, %s\n", slave.c_str(), master.c_str());
        if (set(7) && integer(7) != 0)
            std::fprintf(file, "%s, %s\n", master.c_str(), slave.c_str());
        // The interaction named in the header is declared right after it, and it gets behaviour
        // lines only when the property was found.
        std::fprintf(file, "*SURFACE INTERACTION, NAME=CPAIR%d\n", c);
        if (ep)
            vis_ABAFwt_WriteSurfaceBehavior(fwt, file, ep);
    });
}
