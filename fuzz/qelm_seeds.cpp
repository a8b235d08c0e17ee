// Writes seeds of the container target with precomputed items: qelm_seeds OUT_DIR. One file
// holds items of both generations (cutting plane with a grid, iso-surface, iso-volume with a
// texture, trace group; generic item blocks of every kind with the case's legacy properties)
// over face-set, node and values blocks, written through the container's own block classes.
#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqRGBImage.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/WqOQelmImageJpeg.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// Holds a reference of its own across the write and gives it up afterwards. The callers use no
// block pointer after passing it here.
void put(QelmBlock* block)
{
    block->AddRef();
    block->WriteBlock();
    block->Release();
}

// The part points at the blocks writeSeed puts first: face set 2, nodes 1, scalar values 3 and
// vector values 4.
QelmPrecomputedState* state(int id, bool withPart)
{
    QelmPrecomputedState* s = new QelmPrecomputedState();
    s->stateId = id;
    if (withPart) {
        QelmPrecomputedPart* p = new QelmPrecomputedPart();
        p->ifsBlockId = 2;
        p->nodeBlockId = 1;
        p->fringesResultBlockId = 3;
        p->vectorResultBlockId = 4;
        s->AddPart(p);
    }
    return s;
}

bool writeSeed(const std::string& path)
{
    QelmAccess qa;
    // If the container cannot be created, nothing is written and false is returned.
    if (!qa.Open(WqString(path.c_str()), WQZIP_ACCESS_CREATE))
        return false;
    gzn::ref<gzn::XmlDocument> main = qa.CreateMainDocument(WqString("Quendor"), WqString("Quendor"), 1, nullptr);
    qa.WriteMainDocument(*main);
    {
        // The scope ends the database after its table of contents is written, and before the case
        // document, properties and texture go into the container.
        QelmDatabase db(&qa);
        // Database id 1 is the one the case document names in DatabaseID.
        db.Create(WqString("Model"), 1, WqString("seed"));
        QelmNodeBlock* nodes = new QelmNodeBlock(&db, 1);
        WqVectorFloatArray c;
        // Six nodes at (i, i % 2, 0) make a zigzag along x: (0,0), (1,1), (2,0), (3,1), (4,0),
        // (5,1).
        for (int i = 0; i < 6; ++i)
            c.Add(WqVectorFloat(float(i), float(i % 2), 0.0f));
        nodes->SetNodes(c, nullptr);
        put(nodes);
        QelmIndexedFaceSetBlock* ifs = new QelmIndexedFaceSetBlock(&db, 2);
        WqIntArray connects, starts;
        // The starts 0, 4 and 7 mark three polygons in the nine indices, of four, three and two
        // nodes, all within the six nodes of block 1.
        for (int v : {0, 1, 2, 3, 2, 3, 4, 4, 5})
            connects.Add(v);
        for (int v : {0, 4, 7})
            starts.Add(v);
        ifs->SetNodeBlockID(1);
        ifs->SetPolygons(connects, starts, nullptr);
        put(ifs);
        QelmResultValuesBlock* scalars = new QelmResultValuesBlock(&db, 3);
        // One scalar per node of block 1.
        const float values[6] = {1.9f, 0.2f, -1.0f, 3.0e38f, 5.0f, 6.0f};
        scalars->SetValues(values, 6, nullptr);
        put(scalars);
        QelmResultValuesBlock* vectors = new QelmResultValuesBlock(&db, 4);
        vectors->SetNumDimensions(3);
        WqVectorFloatArray v;
        v.Add(WqVectorFloat(1, 2, 3));
        vectors->SetVectors(v, nullptr);
        put(vectors);

        QelmPrecomputedCuttingPlaneBlock* plane = new QelmPrecomputedCuttingPlaneBlock(&db, 10);
        plane->SetCaseID(0);
        plane->SetCuttingPlaneID(0);
        // Result id 12 matches the value "12 -1" that the case's properties give to the
        // cutting-plane group.
        plane->SetMapScalarResultID(12);
        QelmPrecomputedState* s = state(1, true);
        s->grid.nodeBlockId = 1;
        // A grid of 3 by 2 points, six in all, matching the six nodes of block 1.
        s->grid.numI = 3;
        s->grid.numJ = 2;
        s->grid.computedResultBlockId = 3;
        s->grid.scalarResultBlockId = 3;
        s->grid.vectorResultBlockId = 4;
        // The grid is copied by value before s is handed to the plane block and written, so the
        // type-0 item below reuses it without reading s again.
        const QelmPrecomputedGrid grid = s->grid;
        plane->AddState(s);
        put(plane);
        QelmPrecomputedIsosurfaceBlock* surface = new QelmPrecomputedIsosurfaceBlock(&db, 11);
        surface->SetCaseID(0);
        surface->SetIsosurfaceID(0);
        surface->AddState(state(1, true));
        put(surface);
        QelmPrecomputedIsovolumeBlock* volume = new QelmPrecomputedIsovolumeBlock(&db, 12);
        volume->SetCaseID(0);
        volume->SetIsovolumeID(0);
        // Texture name "1" is the name the image at the end of writeSeed is stored under.
        volume->SetTextureName(WqString("1"));
        volume->AddState(state(1, true));
        put(volume);
        QelmPrecomputedParticleTraceGroupBlock* group = new QelmPrecomputedParticleTraceGroupBlock(&db, 13);
        group->SetCaseID(0);
        group->SetGroupID(0);
        QelmParticleTrace* trace = new QelmParticleTrace();
        trace->positionsBlockId = 1;
        trace->timeStampsBlockId = 3;
        trace->mapScalarsBlockId = 3;
        group->AddTrace(trace);
        put(group);
        // Five generic item blocks, ids 20 to 24, one for each item type 0 to 4. Only type 4 gets
        // a state without a part.
        for (int type = 0; type <= 4; ++type) {
            QelmPrecomputedItemBlock* item = new QelmPrecomputedItemBlock(&db, 20 + type);
            item->SetItemType(type);
            item->SetItemID(1);
            item->SetCaseID(0);
            QelmPrecomputedState* legacy = state(-1, type != 4);
            legacy->particleTrace.positionNodeBlockId = 1;
            legacy->particleTrace.timeResultBlockId = 3;
            legacy->particleTrace.scalarResultBlockId = 3;
            if (type == 0) {
                legacy->grid = grid;
                // GetPart(0) exists here because only type 4 is built without a part.
                legacy->GetPart(0)->fringesResultMapping = 3;
            }
            item->AddState(legacy);
            put(item);
        }
        // Written once all thirteen blocks have been put.
        db.WriteTOC();
    }
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    root->setAttributeInt("ID", 0);
    root->setAttributeString("Name", "Case 0");
    root->setAttributeInt("DatabaseID", 1);
    root->setAttributeString("Folder", "Case0");
    root->setAttributeString("Properties", "Props.xml");
    // Case 0 names database 1, folder Case0 and Props.xml, the same names used below for the
    // property file and the texture entry.
    qa.AddCase(doc.p(), false);
    gzn::ref<gzn::XmlDocument> props = gzn::XmlDocument::create();
    gzn::XmlElement* collection = props->createRootElement("WqPropertyGroupAPICollection", -1, gzn::String());
    // Each row holds a class type, one property id and that property's value.
    const char* groups[][3] = {{"WQ_CT_CUTPLANE", "WQ_PR_CP_MAP_SCALAR_RES_ID", "12 -1"},
                               {"WQ_CT_ISO_SURFACE", "WQ_PF_IS_ISO_SCALAR_VALUE", "2.5"},
                               {"WQ_CT_ISO_VOLUME", "WQ_PR_IV_MAP_VECTOR_RESULT_ID", "13 -1"},
                               {"WQ_CT_CLIPPING_SETTINGS", "WQ_PB_CS_ENABLE_PLANE", "1"}};
    for (const auto& g : groups) {
        gzn::XmlElement* group = collection->addChildElement("WqPropertyGroupAPI", gzn::String());
        group->setAttributeString("WqClassType", g[0]);
        gzn::XmlElement* context = group->addChildElement("Contextlist", gzn::String());
        context->addChildElement("Value0", "0");
        context->addChildElement("Value1", "1");
        gzn::XmlElement* value = group->addChildElement("Property", gzn::String());
        value->setAttributeString("ID", g[1]);
        value->setAttributeString("Value", g[2]);
    }
    // The path joins the case's Folder and Properties attributes with a backslash.
    qa.WriteXmlFile(WqString("Case0\\Props.xml"), *props, true);
    WqRGBImage image;
    image.Allocate(2, 2, true);
    // The 2 by 2 image is stored under texture "1" in folder Case0, the name the iso-volume block
    // carries.
    qa.WriteImage(QelmTextureEntryName(WqString("1"), WqString("Case0"), true), image);
    // The seed succeeds only if the container closes without error.
    return qa.Close();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qelm_seeds OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    // The result is ignored, so an existing directory is fine; a failed mkdir shows up as a failed
    // container open and exit code 1.
    mkdir(out.c_str(), 0755);
    return writeSeed(out + "/precomputed.qelm") ? 0 : 1;
}
