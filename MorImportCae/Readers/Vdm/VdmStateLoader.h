#pragma once
// Reads whole result states of the reader kit for one access object: the tensors of every
// section of every element, brought into the global system (the dataset reads of stresses
// and strains), or the same averaged onto the nodes (element-node results shown at nodes).
//
// The loader keeps the kit model (coordinate systems, element data, the element system ids)
// from its first read until it is cleared, which the access object does when it closes or
// reopens; each read replaces the state's contents through the library manager. Every kit
// object it holds is its own and ended by clear().
//
// The static helpers are the pieces the access object's result reading shares with the
// loader: grid functions, loading a state through the library manager, the coordinate-system
// ids of a connectivity, rotation-angle states and the mapping of element values to nodes.
//
// Single-threaded, like the kit.
#include <cstdint>

struct vdm_DataFun;
struct vdm_LMan;
struct vis_Connect;
struct vis_GridFun;
struct vis_IdTran;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vsy_HashTable;
class VdmAccess;
class VdmDataset;
class WqRealArray;

class VdmStateLoader
{
public:
    explicit VdmStateLoader(VdmAccess* owner);
    ~VdmStateLoader();
    VdmStateLoader(const VdmStateLoader&) = delete;
    VdmStateLoader& operator=(const VdmStateLoader&) = delete;

    // Every element's values of every section (element after element, section after
    // section, node after node for element-node data), in the global system. False for an
    // invalid dataset, when the model or the state cannot be loaded, or when the values do
    // not fit one array.
    bool readSections(const VdmDataset& dataset, WqRealArray& values);
    // The same averaged onto the nodes (node after node).
    bool readAtNodes(const VdmDataset& dataset, WqRealArray& values);
    // Ends every kit object held; the next read loads the model again.
    void clear();
    bool modelLoaded() const { return m_model != nullptr; }

    // ---- helpers shared with the access object's result reading

    // A grid-function table over the connectivity; null when memory runs out.
    static vis_GridFun* newGridFun(vis_Connect* connect);
    // A library manager on the interface object that takes the library's own connectivity
    // (the mesh is never copied); null when memory runs out.
    static vdm_LMan* newManager(vdm_DataFun* dataFun);
    // Loads the dataset at that library index into the state through a library manager
    // (made and ended here when none is given); false when the manager failed.
    static bool loadState(vdm_DataFun* dataFun, vdm_LMan* manager, int datasetIndex, vis_State* state,
                          vis_RProp* resultProp);
    // Entity index -> coordinate-system id (association 4) for every node (entity type 1)
    // or element (any other type) of the connectivity; null when memory runs out.
    static vis_IdTran* newSystemIds(vis_Connect* connect, int entityType);
    // The library index of the dataset of coordinate-system ids that a loaded result names as
    // its own ("Link.Cid" naming an indexed dataset, such as "DOF.CID.N:1": the system of each
    // entity's values); -1 when it names none, or one of the model's standard system datasets.
    static int ownSystemDataset(vdm_DataFun* dataFun, vis_RProp* resultProp);
    // Whether the loaded result holds magnitudes or phases of complex values ("Complex"
    // "Magnitude", "Phase" or "MagnitudePhase"): such values cannot be turned component by
    // component, and stay in the systems they are given in.
    static bool magnitudeOrPhase(vis_RProp* resultProp);
    // Entity index -> coordinate-system id for the result's entities: from its own system
    // dataset when it names one (count ids), else the connectivity's associations as
    // newSystemIds gives them; null when the dataset holds another count or memory runs out.
    static vis_IdTran* resultSystemIds(vdm_DataFun* dataFun, vis_RProp* resultProp, vis_Connect* connect,
                                       int entityType);
    // The rotation angles of a state in element systems: the dataset that the result's
    // "Link.RotAng" names, loaded into a new state over the grid functions. False (nothing
    // made) when the name finds no dataset or the load fails.
    static bool loadRotationAngles(vdm_DataFun* dataFun, vdm_LMan* manager, vis_RProp* resultProp,
                                   vis_GridFun* gridFun, vis_State** angles, vis_RProp** anglesProp);
    // A node state of the source's data type, every node the mean of the elements' values
    // around it (the source's selected section and derived quantity); null on failure.
    static vis_State* newNodeState(vis_Connect* connect, vis_GridFun* gridFun, vis_State* source);

private:
    bool loadModel();
    // Loads the dataset into m_loaderState and brings it into the global system.
    bool loadGlobal(const VdmDataset& dataset);
    // The values the state delivers for every entity of its type (sections x points x
    // values per point); false beyond one array's reach.
    bool totalValueCount(vis_State* state, int entityType, int subType, std::int64_t& total) const;
    // Appends the state's values of entities 1 .. count to the array (sized to the total).
    bool copyValues(vis_State* state, int count, int subType, WqRealArray& values) const;
    void logFailure(const VdmDataset& dataset) const;

    VdmAccess* m_owner;
    vdm_LMan* m_libraryManager = nullptr;
    vis_Model* m_model = nullptr;
    vis_Connect* m_connect = nullptr; // the model's (object 2080); never ended here
    vis_GridFun* m_gridFun = nullptr;
    vsy_HashTable* m_coordSystems = nullptr; // the model's (2100)
    vsy_HashTable* m_elementData = nullptr;  // the model's (2540)
    vis_IdTran* m_elementSystems = nullptr;
    vis_State* m_loaderState = nullptr;
    vis_State* m_loaderAuxState = nullptr;
    vis_RProp* m_loaderResultProp = nullptr;
    vis_RProp* m_loaderAuxResultProp = nullptr;
    int m_elementCount = 0;
    int m_maxElementNodes = 0;
};
