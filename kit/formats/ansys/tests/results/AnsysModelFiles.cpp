/*
 * Builds an ANSYS-style result file in memory for tests, and reads single records back out of such
 * bytes. The ModelFile setters only collect types, nodes, elements, systems, reals, components,
 * sections and materials into member containers. build() then writes the records in order through
 * a RecordFile, leaving zeroed index and header words, and patches them once later positions are
 * known. writeSets appends each result set after the model and fills the set table and `written`.
 * RecordInts and RecordDoubles decode one record at a word position, expanding its sparse forms.
 */
#include "kit/formats/ansys/tests/results/AnsysModelFiles.h"

#include <algorithm>
#include <cstring>

#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace anstest {

namespace {

// Four characters of a text as one word, stored reversed (as the files of the usual byte
// order hold their texts).
void Text(Body& b, const std::string& text, int words)
{
    // The text is padded with spaces to 4*words characters, or cut to that length, before each
    // four are reversed. For example, "ab" in one word becomes "ab  " and is written as "  ba".
    std::string padded = text;
    padded.resize(static_cast<std::size_t>(4 * words), ' ');
    for (int w = 0; w < words; ++w) {
        std::string four = padded.substr(static_cast<std::size_t>(4 * w), 4);
        std::reverse(four.begin(), four.end());
        b.text(four.c_str());
    }
}

// A record of integers with words set at given places (zeros elsewhere).
Body Words(const RecordFile& f, int n, const std::map<int, int>& set)
{
    // Keys outside 0 .. n-1 are ignored. Words(f, 80, {{0, 12}}) gives 12 followed by 79 zeros.
    Body b = f.body();
    for (int k = 0; k < n; ++k) {
        const auto it = set.find(k);
        b.i(it == set.end() ? 0 : it->second);
    }
    return b;
}

// Splits a 64-bit position into a low word at `at` and a high word at `at + 1`. For example,
// 0x100000005 gives 5 and 1.
void Pair(std::map<int, int>& words, int at, std::int64_t position)
{
    words[at] = static_cast<int>(position & 0xFFFFFFFF);
    words[at + 1] = static_cast<int>(position >> 32);
}

} // namespace

ModelFile::ModelFile(const std::string& release) : m_release(release) {}

ModelFile& ModelFile::type(int ref, int routine, std::vector<int> keyopts, int nodewords)
{
    // Pads or cuts the key options to exactly 12, because the type record copies words 2 .. 13
    // from them unchecked.
    keyopts.resize(12, 0);
    if (nodewords < 0)
        nodewords = vis_ANSElemRowOf(routine)->nodes;
    // Word62, word93 and word33 start at 0; lastType() can change them afterwards.
    m_types.push_back({ref, routine, keyopts, nodewords, 0, 0, 0});
    return *this;
}

ModelFile& ModelFile::node(int number, double x, double y, double z, double a1, double a2, double a3)
{
    m_nodes.push_back({number, x, y, z, {a1, a2, a3}});
    return *this;
}

ModelFile& ModelFile::element(int type, std::vector<int> nodes, int number)
{
    if (number == 0)
        number = m_elements.empty() ? 1 : m_elements.back().number + 1;
    m_elements.push_back({number, type, 1, 0, 0, 0, 0, nodes});
    return *this;
}

ModelFile& ModelFile::system(int number, int type, const double origin[3], const double cosines[9])
{
    ModelSystem s{number, type, {}, {}};
    // Copies 3 origin and 9 cosine doubles, so the caller's arrays must be at least that long.
    std::memcpy(s.origin, origin, sizeof s.origin);
    std::memcpy(s.cosines, cosines, sizeof s.cosines);
    m_systems.push_back(s);
    return *this;
}

ModelFile& ModelFile::real(int number, std::vector<double> values)
{
    // A second call with the same number replaces the earlier values; material() below behaves the
    // same way.
    m_reals[number] = values;
    return *this;
}

ModelFile& ModelFile::component(bool nodes, const std::string& name, std::vector<int> members)
{
    m_components.push_back({nodes, name, members});
    return *this;
}

ModelFile& ModelFile::section(const ModelSection& section)
{
    m_sections.push_back(section);
    return *this;
}

ModelFile& ModelFile::material(int number, std::map<int, double> entries)
{
    m_materials[number] = entries;
    return *this;
}

std::string ModelFile::build() const
{
    RecordFile f;
    const double release = std::stod(m_release);
    // The 0.0001 keeps a product such as 10 * 19.2, which can land just under 192, from truncating
    // to 191. "8.5" gives 85, which is not wide; "9.0" gives 90, which is. std::stod throws on
    // text that does not start with a number.
    const int release10 = static_cast<int>(10 * release + 0.0001);
    // A 20-word geometry header is the release-8.1 layout, whatever the release text says.
    const bool wide = release10 > 85 && geometryWords != 20;
    // Tables keep their numbers in use only from release 21.1 on, even when numbersInUse is set.
    const bool inUse = numbersInUse && release10 >= 211;

    // The file header: time, date, the release text and the title.
    Body header = f.body();
    // The header has 100 words. Word 0 is 12, words 2 and 3 hold fixed integers, word 9 holds the
    // release, words 11 .. 21 the job texts, words 40 .. 79 the title and subtitle, and all other
    // words are zero.
    for (int w = 0; w < 100;) {
        if (w == 9) {
            // The release right-aligned in its four characters.
            Text(header, std::string(4 - std::min<std::size_t>(4, m_release.size()), ' ') + m_release, 1);
            ++w;
        } else if (w == 11) {
            // The machine, job and user texts, then the title and a blank subtitle, as the
            // program writes them.
            Text(header, "LINUX x64   test    FULL        tester      ", 11);
            w += 11;
        } else if (w == 40) {
            Text(header, title, 20);
            Text(header, "", 20);
            w += 40;
        } else {
            header.i(w == 0 ? 12 : w == 2 ? 93015 : w == 3 ? 20240131 : 0);
            ++w;
        }
    }
    f.add(VDM_ANSLIBIO_INTEGER, header);
    // The 80-word results header is written as zeros, apart from word 0, and is patched at the end
    // of build() with the positions gathered along the way.
    const std::int64_t results = f.add(VDM_ANSLIBIO_INTEGER, Words(f, 80, {{0, 12}}));
    f.ints(dofs);

    std::vector<int> nodeNumbers = nodeTable;
    if (nodeNumbers.empty())
        for (const ModelNode& n : m_nodes)
            nodeNumbers.push_back(n.number);
    std::vector<int> elemNumbers;
    for (const ModelElement& e : m_elements)
        elemNumbers.push_back(e.number);
    // An empty table is written as a single zero, so that no record is empty.
    const std::int64_t nodeTablePos = f.ints(nodeNumbers.empty() ? std::vector<int>{0} : nodeNumbers);
    const std::int64_t elemTablePos = f.ints(elemNumbers.empty() ? std::vector<int>{0} : elemNumbers);
    // The set table has room for at least 10 sets. After release 5.4 it is twice that long: low
    // words first, then high words from index maxsets (see writeSets). Three sets give 20 words.
    const int maxsets = std::max<int>(10, static_cast<int>(sets.size()));
    const std::int64_t setTable = f.ints(std::vector<int>(static_cast<std::size_t>(release10 > 54 ? 2 * maxsets : maxsets), 0));
    // The geometry header is all zeros until the patch loop after the tables.
    const std::int64_t geometry = f.add(VDM_ANSLIBIO_INTEGER, Words(f, geometryWords, {}));

    // Maps a geometry header word to its value. Pair() fills two consecutive words for 64-bit
    // positions.
    std::map<int, int> geo;
    // A table of the numbers 1 .. max: the index (relative to the table's position in wide
    // files), or the numbers in use and their positions; then the records.
    auto table = [&](const std::map<int, const void*>& records, int max, auto write) {
        // `at` is where the table begins (the index, or the numbers record when inUse). Wide
        // entries are offsets from it; other entries are absolute.
        const std::int64_t at = f.position();
        // The records follow the index, whose size is known: lay the index out first with
        // placeholders.
        std::vector<int> numbers;
        for (const auto& r : records)
            numbers.push_back(r.first);
        std::int64_t index;
        if (inUse) {
            f.ints(numbers);
            index = f.ints(std::vector<int>(numbers.size(), 0));
        } else {
            // Without inUse, number n goes in index slot n - 1, and unused numbers keep 0. Type
            // refs {1, 3} give a 3-word index with word 1 left at 0. A max of 0 still writes one
            // word.
            index = f.ints(std::vector<int>(static_cast<std::size_t>(max > 0 ? max : 1), 0));
        }
        int k = 0;
        for (const auto& r : records) {
            const std::int64_t pos = write(r.second);
            const std::int64_t entry = wide ? pos - at : pos;
            // std::map iterates in ascending number order, so with inUse the k-th position lines
            // up with the k-th number written above.
            f.patch(index, inUse ? k : r.first - 1, static_cast<int>(entry));
            ++k;
        }
        return at;
    };

    // Element types.
    std::map<int, const void*> types;
    int maxety = 0;
    for (const ModelType& t : m_types) {
        // A repeated ref keeps only the last ModelType with that ref in the table.
        types[t.ref] = &t;
        maxety = std::max(maxety, t.ref);
    }
    const std::int64_t ety = table(types, maxety, [&](const void* p) {
        const ModelType& t = *static_cast<const ModelType*>(p);
        // The type record has 100 words: ref, routine, key options in words 2 .. 13, DOF bits in
        // 33, node words in 60, and words 62 and 93.
        std::map<int, int> w{{0, t.ref},      {1, t.routine},  {33, t.word33},
                             {60, t.nodewords}, {62, t.word62}, {93, t.word93}};
        for (int k = 0; k < 12; ++k)
            w[2 + k] = t.keyopts[static_cast<std::size_t>(k)];
        return f.add(VDM_ANSLIBIO_INTEGER, Words(f, 100, w));
    });
    // The type table is written even with no types (a one-word index), and its position is always
    // recorded.
    geo[1] = maxety;

    // Components (release 18.2 on).
    if (release10 >= 182 && !m_components.empty()) {
        int largest = 0;
        const std::int64_t at = f.position();
        for (const ModelComponent& c : m_components) {
            // Word 0 is 1 for a node component and 2 for an element component. Then come 8 name
            // words (32 characters, padded or cut) and the members. Three members make a 12-word
            // record, so by default word 49 becomes 11.
            Body b = f.body().i(c.nodes ? 1 : 2);
            std::string name = c.name;
            name.resize(32, ' ');
            Text(b, name, 8);
            b.ints(c.members);
            largest = std::max(largest, static_cast<int>(9 + c.members.size()));
            f.add(VDM_ANSLIBIO_INTEGER, b);
        }
        geo[48] = static_cast<int>(m_components.size());
        geo[49] = componentSize > 0 ? componentSize : largest - 1;
        // Words 50 and 51 hold the absolute position of the first component record, even in wide
        // files.
        Pair(geo, 50, at);
    }

    // Real constants.
    std::map<int, const void*> reals;
    int maxrl = 0;
    for (const auto& r : m_reals) {
        reals[r.first] = &r.second;
        maxrl = std::max(maxrl, r.first);
    }
    std::int64_t rel = 0;
    // Without a positive real number no table is written, and its geometry position stays 0. The
    // coordinate systems follow the same rule.
    if (maxrl > 0)
        rel = table(reals, maxrl, [&](const void* p) { return f.doubles(*static_cast<const std::vector<double>*>(p)); });
    geo[2] = maxrl;

    // Coordinate systems.
    std::map<int, const void*> systems;
    int maxcsy = 0;
    for (const ModelSystem& s : m_systems) {
        systems[s.number] = &s;
        maxcsy = std::max(maxcsy, s.number);
    }
    std::int64_t csy = 0;
    if (maxcsy > 0)
        csy = table(systems, maxcsy, [&](const void* p) {
            const ModelSystem& s = *static_cast<const ModelSystem*>(p);
            // The system record has 24 doubles: the 9 cosines, the origin in 9 .. 11, the type in
            // 20 and the number in 21.
            std::vector<double> d(24, 0.0);
            std::copy(s.cosines, s.cosines + 9, d.begin());
            std::copy(s.origin, s.origin + 3, d.begin() + 9);
            d[20] = s.type;
            d[21] = s.number;
            return f.doubles(d);
        });
    geo[5] = maxcsy;

    // Node locations.
    const std::int64_t loc = f.position();
    // Wide files get one 7-double record per node. Other files get one record with 7 doubles per
    // node; `loc` points at the first record either way.
    if (wide) {
        for (const ModelNode& n : m_nodes)
            f.doubles({static_cast<double>(n.number), n.x, n.y, n.z, n.angles[0], n.angles[1], n.angles[2]});
    } else {
        std::vector<double> all;
        for (const ModelNode& n : m_nodes)
            all.insert(all.end(), {static_cast<double>(n.number), n.x, n.y, n.z, n.angles[0], n.angles[1], n.angles[2]});
        f.doubles(all);
    }
    geo[3] = static_cast<int>(m_nodes.size());

    // Element descriptions.
    const std::int64_t eid = f.position();
    const std::int64_t eidIndex =
        f.ints(std::vector<int>((wide ? 2 : 1) * std::max<std::size_t>(m_elements.size(), 1), 0));
    for (std::size_t k = 0; k < m_elements.size(); ++k) {
        const ModelElement& e = m_elements[k];
        // Word 3 holds the section after release 5.4, otherwise the number again. Words 5, 6 and 9
        // stay 0, and the nodes start at word 10.
        std::map<int, int> w{{0, e.material}, {1, e.type},   {2, e.real},
                             {3, release10 > 54 ? e.section : e.number},
                             {4, e.system},   {7, e.shape},  {8, e.number}};
        for (std::size_t n = 0; n < e.nodes.size(); ++n)
            w[10 + static_cast<int>(n)] = e.nodes[n];
        const std::int64_t pos = f.add(VDM_ANSLIBIO_INTEGER, Words(f, 10 + static_cast<int>(e.nodes.size()), w));
        if (wide) {
            f.patch(eidIndex, static_cast<int>(2 * k), static_cast<int>(pos - eid));
            f.patch(eidIndex, static_cast<int>(2 * k + 1), 0);
        } else {
            f.patch(eidIndex, static_cast<int>(k), static_cast<int>(pos));
        }
    }

    // Sections and materials (release 13.0 on).
    int maxsec = 0;
    for (const ModelSection& s : m_sections)
        maxsec = std::max(maxsec, s.id);
    // Sections are written only from release 13.0 on, and only with a positive id. Extra index
    // entries stay 0.
    if (release10 >= 130 && maxsec > 0) {
        std::map<int, const void*> sections;
        for (const ModelSection& s : m_sections)
            sections[s.id] = &s;
        const std::int64_t sec = table(sections, maxsec + sectionIndexExtra, [&](const void* p) {
            const ModelSection& s = *static_cast<const ModelSection*>(p);
            // There are 30 doubles plus 4 per layer (thickness, material, angle, integration
            // points) from index 30 on. Two layers give 38.
            std::vector<double> d(30 + 4 * s.layers.size(), 0.0);
            d[0] = s.id;
            d[1] = s.type;
            d[4] = s.thickness;
            d[5] = s.claimedLayers >= 0 ? s.claimedLayers : static_cast<double>(s.layers.size());
            for (std::size_t l = 0; l < s.layers.size(); ++l) {
                d[30 + 4 * l] = s.layers[l].thickness;
                d[31 + 4 * l] = s.layers[l].material;
                d[32 + 4 * l] = s.layers[l].angle;
                d[33 + 4 * l] = s.layers[l].points;
            }
            return f.doubles(d);
        });
        geo[11] = maxsec;
        Pair(geo, 32, sec);
    }
    int nmat = 0;
    for (const auto& m : m_materials)
        nmat = std::max(nmat, m.first);
    if (release10 >= 130 && nmat > 0) {
        const bool early = release10 < 150;
        const std::int64_t mat = f.position();
        // Before release 15.0 each material has 158 slots plus 2 overall; later 159 slots plus 5.
        // At release 19.2, two materials give 323 words.
        const int length = (early ? 158 * nmat + 2 : 159 * nmat + 5) + materialIndexExtra;
        const std::int64_t index = f.ints(std::vector<int>(static_cast<std::size_t>(length), 0));
        for (const auto& m : m_materials)
            for (const auto& entry : m.second) {
                std::vector<double> d(101, 0.0);
                d[100] = entry.second;
                const std::int64_t pos = f.doubles(d);
                // Entry k of material m lands at 158(m-1)+k-1, or at 159(m-1)+4+k-1. At release
                // 19.2, material 2 entry 3 is slot 165.
                const int at = (early ? 158 * (m.first - 1) : 159 * (m.first - 1) + 4) + entry.first - 1;
                // Each entry is a 101-double record with its value in the last double. The index
                // holds its offset from the index's own start.
                f.patch(index, at, static_cast<int>(pos - mat));
            }
        geo[13] = nmat;
        geo[14] = 200;
        Pair(geo, 34, mat);
    }

    // The geometry header's positions.
    if (wide) {
        // Wide files store absolute 64-bit pairs at words 20 .. 29. Other files store single words
        // 6 .. 10, with nodes before systems.
        Pair(geo, 20, ety);
        Pair(geo, 22, rel);
        Pair(geo, 24, csy);
        Pair(geo, 26, loc);
        Pair(geo, 28, eid);
    } else {
        geo[6] = static_cast<int>(ety);
        geo[7] = static_cast<int>(rel);
        geo[8] = static_cast<int>(loc);
        geo[9] = static_cast<int>(csy);
        geo[10] = static_cast<int>(eid);
    }
    for (const auto& g : geo)
        if (g.first < geometryWords)
            f.patch(geometry, g.first, g.second);

    // The sets come after the whole model. Their positions are known before the results header
    // below is patched.
    writeSets(f, release10, setTable, maxsets);
    // Positions here are cast to int, so the results header keeps only their low 32 bits. The
    // geometry record is written even when noGeometry zeroes word 15.
    const std::map<int, int> words = {
        {2, static_cast<int>(nodeNumbers.size())},
        {3, maxsets},
        {8, static_cast<int>(sets.size())},
        {32, complexFlag},
        {39, reducedStress ? 0x4000000 : 0},
        {4, static_cast<int>(dofs.size())},
        {6, static_cast<int>(m_elements.size())},
        {7, analysis},
        {10, static_cast<int>(setTable)},
        {13, static_cast<int>(elemTablePos)},
        {14, static_cast<int>(nodeTablePos)},
        {15, noGeometry ? 0 : static_cast<int>(geometry)},
        {19, units},
        {20, sectors},
        {21, cyclicSystem},
        {54, cyclicWords[0]},
        {56, cyclicWords[1]},
    };
    for (const auto& w : words)
        f.patch(results, w.first, w.second);
    return f.bytes();
}

void ModelFile::writeSets(RecordFile& f, int release10, std::int64_t setTable, int maxsets) const
{
    // One empty map is made per set on every build; `written` is mutable so that the const build()
    // can fill it.
    written.assign(sets.size(), {});
    const bool relative = release10 > 54;
    // Here wide depends only on the release, not on geometryWords. After release 5.4 header
    // positions are relative to the set start S.
    const bool wide = release10 > 85;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const ModelSet& set = sets[s];
        std::map<std::string, std::int64_t>& at = written[s];
        const std::int64_t S = f.position();
        at["set"] = S;
        // The 200-word set header is patched after all its records are written. A 10-double record
        // follows it, with the state value first.
        const std::int64_t header = f.ints(std::vector<int>(200, 0));
        std::vector<double> value(10, 0.0);
        value[0] = set.value;
        f.doubles(value);
        const std::int64_t base = relative ? S : 0;
        std::map<int, int> h{{4, set.step},
                             {15, set.extrapolate},
                             {16, set.harmonic},
                             {18, set.complexKey},
                             {19, set.dofCount > 0 ? set.dofCount : static_cast<int>(dofs.size())},
                             {97, set.extraDofs},
                             {125, set.principal},
                             {147, set.skip}};
        // A position of the header: a pair from word `pair` on in wide files, else word `word`.
        auto position = [&](int pair, int word, std::int64_t p) {
            const std::int64_t r = p - base;
            if (wide)
                Pair(h, pair, r);
            else
                h[word] = static_cast<int>(r);
        };
        if (!set.solution.empty()) {
            const std::int64_t p = f.doubles(set.solution);
            // The node list follows the solution directly, and the header does not point to it.
            if (!set.solutionNodes.empty())
                f.ints(set.solutionNodes);
            position(104, 10, p);
            at["solution"] = p;
        }
        if (!set.velocity.empty())
            Pair(h, 130, f.doubles(set.velocity) - base);
        if (!set.acceleration.empty())
            Pair(h, 132, f.doubles(set.acceleration) - base);
        if (!set.reactionIndex.empty()) {
            std::vector<int> index;
            for (std::int64_t v : set.reactionIndex) {
                // From release 13.0 each index entry takes two words (low, high). Two entries at
                // release 19.2 give 4 ints. The reaction doubles follow the index.
                index.push_back(static_cast<int>(v & 0xFFFFFFFF));
                if (release10 >= 130)
                    index.push_back(static_cast<int>(v >> 32));
            }
            const std::int64_t p = f.ints(index);
            f.doubles(set.reactions);
            position(106, 12, p);
            at["reactions"] = p;
            h[7] = set.reactionCount >= 0 ? set.reactionCount : static_cast<int>(set.reactionIndex.size());
        }
        if (set.boundary || !set.constraints.empty() || !set.forces.empty()) {
            const std::int64_t bc = f.ints(std::vector<int>(40, 0));
            at["boundary"] = bc;
            // Entry positions are offsets from the boundary header in wide files, from S in
            // relative files, and absolute otherwise. For example, with wide, S=1000 and bc=1300,
            // entryBase is 1300.
            const std::int64_t entryBase = (wide ? bc - S : 0) + base;
            auto entries = [&](const std::vector<ModelSet::Entry>& list, int count, int words) {
                if (list.empty())
                    return;
                std::vector<int> nodes, codes, packed;
                std::vector<double> values;
                for (const ModelSet::Entry& e : list) {
                    nodes.push_back(e.node);
                    codes.push_back(e.code);
                    // Packs the node and the code as node*32+code, so node 5 with code 3 gives
                    // 163.
                    packed.push_back(e.node * 32 + e.code);
                    values.insert(values.end(), {e.value, 0.0, 0.0, 0.0});
                }
                const std::int64_t p = set.separateCodes ? f.ints(nodes) : f.ints(packed);
                if (set.separateCodes)
                    f.ints(codes);
                const std::int64_t v = f.doubles(values);
                // The boundary header holds the count in word `count`, then the node-list and
                // value positions. Constraints use words 0 .. 2 and forces 3 .. 5.
                f.patch(bc, count, static_cast<int>(list.size()));
                f.patch(bc, words, static_cast<int>(p - entryBase));
                f.patch(bc, words + 1, static_cast<int>(v - entryBase));
            };
            entries(set.constraints, 0, 1);
            entries(set.forces, 3, 4);
            // Word 6 records whether separate code lists were written.
            f.patch(bc, 6, set.separateCodes ? 1 : 0);
            position(110, 14, bc);
        }
        if (!set.dofLabels.empty()) {
            Body b = f.body();
            // The record is 32 zero ints, then 32 four-character label words. Labels past 32 are
            // ignored, and each label is padded or cut to 4 characters.
            for (int k = 0; k < 32; ++k)
                b.i(0);
            std::string text;
            for (std::size_t k = 0; k < 32; ++k) {
                std::string label = k < set.dofLabels.size() ? set.dofLabels[k] : "";
                label.resize(4, ' ');
                text += label;
            }
            Text(b, text, 32);
            const std::int64_t p = f.add(VDM_ANSLIBIO_INTEGER, b);
            position(102, 99, p);
        }
        if (set.elementIndex || !set.elements.empty()) {
            const int n = static_cast<int>(m_elements.size());
            // Elements are keyed by position from 0. Wide files take a pair per element and others
            // one word, with at least one slot.
            const std::int64_t index = f.ints(std::vector<int>(static_cast<std::size_t>((wide ? 2 : 1) * std::max(n, 1)), 0));
            at["index"] = index;
            for (const auto& [e, records] : set.elements) {
                // Each element table has at least 25 slots, or one past the highest slot named in
                // records or pointers.
                int slots = 25;
                for (const auto& r : records.records)
                    slots = std::max(slots, r.first + 1);
                for (const auto& r : records.pointers)
                    slots = std::max(slots, r.first + 1);
                const std::int64_t table = f.ints(std::vector<int>(static_cast<std::size_t>(slots), 0));
                at["element " + std::to_string(e)] = table;
                // Wide entries are offsets from the element index, split into low and high words.
                // Other entries are relative to base.
                const std::int64_t entry = wide ? table - index : table - base;
                if (wide) {
                    f.patch(index, 2 * e, static_cast<int>(entry & 0xFFFFFFFF));
                    f.patch(index, 2 * e + 1, static_cast<int>(entry >> 32));
                } else {
                    f.patch(index, e, static_cast<int>(entry));
                }
                for (const auto& [slot, pointer] : records.pointers)
                    f.patch(table, slot, pointer);
                // Records are patched after pointers, so a slot named in both ends up holding the
                // record's position, relative to the table in wide files.
                for (const auto& [slot, values] : records.records) {
                    const std::int64_t p = f.doubles(values);
                    at["element " + std::to_string(e) + " slot " + std::to_string(slot)] = p;
                    f.patch(table, slot, static_cast<int>(wide ? p - table : p - base));
                }
            }
            position(118, 11, index);
        }
        std::string title = set.title, subtitle = set.subtitle;
        // This body is never added to the file. It only encodes the 40 title and subtitle words
        // copied into header words 50 .. 89.
        Body texts = f.body();
        Text(texts, title, 20);
        Text(texts, subtitle, 20);
        for (int k = 0; k < 40; ++k)
            h[50 + k] = WordAt(texts.bytes, 4 * k);
        for (const auto& w : h)
            f.patch(header, w.first, w.second);
        if (release10 > 54) {
            // The set table holds absolute positions: after release 5.4 the low word at s and the
            // high word at maxsets + s.
            f.patch(setTable, static_cast<int>(s), static_cast<int>(S & 0xFFFFFFFF));
            f.patch(setTable, maxsets + static_cast<int>(s), static_cast<int>(S >> 32));
        } else {
            f.patch(setTable, static_cast<int>(s), static_cast<int>(S));
        }
    }
}

namespace {

std::int32_t Word32(const std::string& bytes, std::int64_t word)
{
    // Word indices become byte offsets by multiplying by 4.
    return WordAt(bytes, 4 * word);
}

} // namespace

std::vector<std::int32_t> RecordInts(const std::string& bytes, std::int64_t position)
{
    // A record is a length word, a flags word, then the data from position + 2.
    const std::int32_t length = Word32(bytes, position);
    const std::uint32_t flags = static_cast<std::uint32_t>(Word32(bytes, position + 1));
    const std::int64_t data = position + 2;
    std::vector<std::int32_t> values;
    if (flags & VDM_ANSLIBIO_INDEXRUN) {
        // Index-run form: N, M entries of (k >= 1, value) or (-s, count, values).
        values.assign(static_cast<std::size_t>(Word32(bytes, data)), 0);
        const int entries = Word32(bytes, data + 1);
        std::int64_t w = data + 2;
        for (int e = 0; e < entries; ++e) {
            const std::int32_t k = Word32(bytes, w++);
            // An entry k ≥ 1 sets a single value. Index 0 can only be reached through a run with k
            // = 0.
            if (k >= 1) {
                values.at(static_cast<std::size_t>(k)) = Word32(bytes, w++);
                continue;
            }
            const std::int32_t count = Word32(bytes, w++);
            // A positive count lists that many values. Otherwise one value is repeated max(1,
            // -count) times. With N=5, (3, 7) and (0, -2, 9) give [9, 9, 0, 7, 0].
            if (count > 0) {
                for (int c = 0; c < count; ++c)
                    values.at(static_cast<std::size_t>(-k + c)) = Word32(bytes, w++);
            } else {
                const std::int32_t v = Word32(bytes, w++);
                for (int c = 0; c < std::max(1, -count); ++c)
                    values.at(static_cast<std::size_t>(-k + c)) = v;
            }
        }
        return values;
    }
    // The plain form has `length` data words.
    for (std::int32_t k = 0; k < length; ++k)
        values.push_back(Word32(bytes, data + k));
    return values;
}

std::vector<double> RecordDoubles(const std::string& bytes, std::int64_t position)
{
    const std::int32_t length = Word32(bytes, position);
    const std::uint32_t flags = static_cast<std::uint32_t>(Word32(bytes, position + 1));
    const std::int64_t data = position + 2;
    std::vector<double> values;
    if (flags & VDM_ANSLIBIO_BITMAP) {
        // Bitmap form: N, the presence mask (reused every 32 values), the present doubles.
        const int n = Word32(bytes, data);
        const std::uint32_t mask = static_cast<std::uint32_t>(Word32(bytes, data + 1));
        std::int64_t w = data + 2;
        // Each present double takes two words, and bit i%32 of the one mask selects it. With N=3
        // and mask 0b101, the result is [d0, 0, d1].
        for (int i = 0; i < n; ++i)
            if (mask & (1u << (i % 32))) {
                values.push_back(DoubleAt(bytes, 4 * w));
                w += 2;
            } else {
                values.push_back(0.0);
            }
        return values;
    }
    // The plain form counts words and reads doubles in pairs, so a length of 6 gives 3 doubles and
    // an odd final word is skipped.
    for (std::int32_t k = 0; k + 1 < length; k += 2)
        values.push_back(DoubleAt(bytes, 4 * (data + k)));
    return values;
}

} // namespace anstest
