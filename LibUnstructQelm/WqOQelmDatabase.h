#pragma once
// One database folder of a Qelm file: its description, its table of contents, the data
// files of its blocks in binary or text form, and the blocks parsed back from it.
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/base/WqString.h"


class QelmAccess;
class QelmBlock;
class WqProgress;

// Block type ids; the names are the root element names of the block descriptions.
enum QelmBlockType {
    QELM_BLOCK_NODES = 0,
    QELM_BLOCK_INDEXED_FACE_SET = 1,
    QELM_BLOCK_ELEMENTS = 2,
    QELM_BLOCK_GEOMETRY = 3,
    QELM_BLOCK_RESULT_VALUES = 4,
    QELM_BLOCK_RESULTS = 5,
    QELM_BLOCK_TEXTURE = 6,
    QELM_BLOCK_USER = 7,
    QELM_BLOCK_CROSS_SECTIONS = 8,
    QELM_BLOCK_DIRECTIONS = 9,
    QELM_BLOCK_STATE_INFO = 10,
    QELM_BLOCK_SET = 11,
    QELM_BLOCK_PLOT2D = 12,
    QELM_BLOCK_PER_ELEMENT_PROPERTIES = 13,
    QELM_BLOCK_TRANSFORMATION_RESULT_VALUES = 14,
    QELM_BLOCK_TRANSFORMATION_RESULTS = 15,
    QELM_BLOCK_PRECOMPUTED_ITEM = 16,
    QELM_BLOCK_POSITION_RESULT_VALUES = 17,
    QELM_BLOCK_GEOMETRY_INFO = 18,
    QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE = 19,
    QELM_BLOCK_PRECOMPUTED_ISOSURFACE = 20,
    QELM_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP = 21,
    QELM_BLOCK_PRECOMPUTED_ISOVOLUME = 22,
    QELM_NUM_BLOCK_TYPES = 23,
    QELM_BLOCK_INVALID = 999999
};

// The name of a type id; "INVALID_BLOCK" for any value outside 0..22.
WqString QelmBlockTypeName(int type);
// The id of an exactly matching name; 999999 for any other text.
int QelmBlockTypeFromName(const WqString& name);

class QelmDatabase
{
public:
    explicit QelmDatabase(QelmAccess* access);
    virtual ~QelmDatabase();
    QelmDatabase(const QelmDatabase&) = delete;
    QelmDatabase& operator=(const QelmDatabase&) = delete;

    // Writing
    bool Create(const WqString& name, int id, const WqString& sourceName);
    void SetWriteAsciiData(bool ascii) { m_writeAscii = ascii; }
    bool GetWriteAsciiData() const { return m_writeAscii; }
    bool WriteBlock(const WqString& typeName, int id, const WqString& fileName,
                    const gzn::XmlDocument& document, bool overwrite);
    bool WriteTOC();
    bool WriteXmlFile(const WqString& fileName, const gzn::XmlDocument& document, bool overwrite);
    bool ReadXmlFile(const WqString& fileName, gzn::XmlDocument* document);
    WqString DataFileName(const WqString& baseName) const;
    bool WriteDataInt(const WqString& baseName, const WqIntArray& values, unsigned int perLine);
    bool WriteDataFloat(const WqString& baseName, const WqFloatArray& values);
    bool WriteDataVector(const WqString& baseName, const WqVectorFloatArray& values);
    bool WriteDataTensor(const WqString& baseName, const WqFloatArray& values);
    bool AddFileElement(gzn::XmlElement* parent, const WqString& baseName, unsigned int numItems,
                        const WqString& idsBaseName);
    bool AddFileElementNoIDs(gzn::XmlElement* parent, const WqString& elementName,
                             const WqString& baseName, unsigned int numItems);

    // Reading
    bool Parse(const WqString& databaseXmlPath, WqProgress* progress);
    bool ReadFileElement(const gzn::XmlElement* parent, WqString* fileName, int* numItems,
                         WqString* idsFileName);
    bool ReadFileElementNoIDs(const gzn::XmlElement* parent, const WqString& elementName,
                              WqString* fileName, int* numItems);
    bool ReadDataInt(const WqString& fileName, WqIntArray* values, int expectedCount);
    bool ReadDataFloat(const WqString& fileName, WqFloatArray* values, int expectedCount);
    bool ReadDataVector(const WqString& fileName, WqVectorFloatArray* values, int expectedCount);
    bool ReadDataTensor(const WqString& fileName, WqFloatArray* values, int expectedTensorCount);

    // Lookup
    int GetID() const { return m_id; }
    const WqString& GetName() const { return m_name; }
    const WqString& GetFolder() const { return m_folder; }
    const WqString& GetSourceName() const { return m_sourceName; }
    QelmAccess* GetAccess() const { return m_access; }
    int GetNumBlocks(int type) const;
    QelmBlock* GetBlock(int type, int index) const;
    QelmBlock* GetBlockByID(int type, int id) const;
    QelmBlock* GetGeometryBlock() const { return GetBlock(QELM_BLOCK_GEOMETRY, 0); }
    QelmBlock* GetGeometryInfoBlock() const { return GetBlock(QELM_BLOCK_GEOMETRY_INFO, 0); }
    QelmBlock* GetStateInfoBlock() const { return GetBlock(QELM_BLOCK_STATE_INFO, 0); }
    int FindBlockIndex(int type, int id) const;
    // Inserts a block into its type's list in id order, taking one reference; a block of
    // the same id is released and replaced (replaced tells).
    bool AddBlock(QelmBlock* block, bool* replaced = nullptr);
    // The table of contents being built (null before Create / Parse).
    gzn::XmlDocument* GetTOC() const { return m_toc.p(); }

private:
    bool ParseTOC(const WqString& tocPath);
    bool ParseArchive();
    void FreeBlockLists();
    void StartTOC();
    int FindInsertIndex(int type, int id, bool* present) const;
    WqString EntryName(const WqString& fileName) const;
    bool LogOn() const;
    // Logs and answers false when a data entry held another number of items than announced.
    // One text line of a data file: the count values separated by blanks, or "UNDEF" when
    // any of them is undefined; logs failureText when the line cannot be written.
    bool WriteFloatTextLine(const float* v, int count, const char* failureText);
    bool CheckItemCount(const WqString& name, int expectedCount, int count) const;

    int m_id = -1;
    WqString m_name;
    WqString m_folder;
    WqString m_sourceName;
    QelmAccess* m_access;
    std::vector<std::vector<QelmBlock*>>* m_blockLists = nullptr;
    gzn::ref<gzn::XmlDocument> m_toc;
    gzn::ref<gzn::Logger> m_logger;
    bool m_writeAscii = false;
};
