#pragma once
// What the Nastran writer's tests share: small kit models built in the test, decks read
// into models through the bulk-data library, the deck a model writes through the library's
// write slot, and the comparison of two models card kind by card kind.
#include <string>
#include <vector>

struct vdm_DataFun;
struct vdm_NASFil;
struct vis_Connect;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vsy_HashTable;

namespace nwtest {

// A model of n nodes at the given coordinates (three per node), user ids `ids` (kind 1),
// and no elements yet; elements are added with Elem. The model owns its connectivity.
struct Built
{
    vis_Model* model = nullptr;
    vis_Connect* connect = nullptr;
};
Built Model(const std::vector<double>& xyz, const std::vector<int>& ids, int numelem);
// Element e (from 1): shape, orders, node indices, user id, feature, property id.
void Elem(Built& b, int e, int shape, int maxi, const std::vector<int>& nodes, int id, int feature, int pid);
// The model's table of an object type, made on first use.
vsy_HashTable* Table(vis_Model* model, int type);

// A deck read through the bulk-data library into a model; ends in the right order.
class Deck
{
public:
    explicit Deck(const std::string& path);
    ~Deck();
    Deck(const Deck&) = delete;
    Deck& operator=(const Deck&) = delete;
    int error = 0;
    vis_Model* model = nullptr;

private:
    vdm_NASFil* m_fil = nullptr;
    vdm_DataFun* m_df = nullptr;
};

// Writes the model through the library's write slot (a library opened with status 2 on the
// path); the library's error code.
int WriteThroughLibrary(vis_Model* model, const std::string& path);

// Appends the state to the deck through the library's write slot; the library's error code.
int WriteStateThroughLibrary(vis_RProp* rprop, vis_State* state, const std::string& path);

// Expects two models to hold the same grids (ids, coordinates to 1e-8 relative, systems),
// elements (ids, shapes, node ids, properties), coordinate systems, properties, materials,
// load, restraint and multipoint-constraint cases.
void ExpectSameModel(vis_Model* a, vis_Model* b);

} // namespace nwtest
