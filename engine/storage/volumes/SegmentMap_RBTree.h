// qmx::SegmentMap_RBTree: the segment map of a volume. One 8-byte node per volume
// segment (format in RBTree_Node.h), node N at byte 4096 + (N - 1) × 8 of the
// volume file; a map of MapSize segments of S bytes holds MapSize × S / 8 nodes, and
// nodes 1 to MapSize (the map's own segments) stay zero.
//
// The nodes of one embedded file's segments form a red-black tree keyed by file
// segment (1 to the file's segment count); its root is the head node of the file's
// record in the files table. Invariants, checked by Diagnose: keys unique and
// ordered, no red node with a red child, the same number of black nodes on every
// path from the root down to a missing child; the root is black except in a tree of
// one node just created.
//
// Every change is written at once into the map file's cached pages; the map on disk
// is current after the next flush of the map file.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "engine/storage/files/I_FileIterator.h"
#include "engine/storage/volumes/I_SegmentMap.h"

namespace qmx
{

class RBTree_Node;
class SegmentMapFile;
class VolumeOnFile;

class SegmentMap_RBTree : public I_SegmentMap
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Makes the map file of the volume (not counted).
    explicit SegmentMap_RBTree(VolumeOnFile* volume);
    ~SegmentMap_RBTree() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_HandlesPerSegment() const override;
    // A file without segments gets `volumeSegment` as file segment 1, a red
    // one-node tree; any other file gets it as its next file segment.
    void AllocateSegment(I_File_Embedded* file, uint32_t volumeSegment) override;
    // Removes the `count` highest file segments; their nodes become free. The
    // caller lowers the record's segment count afterwards.
    void DeallocateSegments(I_File_Embedded* file, uint32_t count) override;
    // The first free node after the one returned last (from the first node after
    // the map when none was, or after TruncateSegments); 0 when the search reaches
    // the end of the map, which the next search then starts over from.
    uint32_t FindFreeSegment() override;
    // The first node n, start <= n < SegmentCount, whose key is `key`; 0 when none.
    uint32_t FindIndexOfSegmentWithValue(uint32_t key, uint32_t start) override;
    // Moves node `from` to node `to` and redirects the link that named `from`; the
    // caller redirects the record that names it as a root. The last two arguments
    // are not used.
    void MoveSegment(uint32_t from, uint32_t to, uint32_t value, bool flag) override;
    // Creates the map file and writes node 2: file segment 1 of the files table.
    void OnVolumeCreate() override;
    void OnVolumeOpen() override;
    // Writes and drops the map's cached pages.
    void OnVolumeClose() override;
    void OnVolumeFlush() override;
    // The number of free nodes at the end of the volume, which are never the map's
    // own; the next free search starts over.
    uint32_t TruncateSegments() override;
    // The volume segment of file segment `fileSegment`, found through the stored
    // nodes (the file's loaded tree is neither used nor made). A missing tree, a key
    // not in it or a tree deeper than a sound one can be throws xInternalError
    // ERR_INTERNAL_SEGMENTMAP_CORRUPTED (0x9952a) without parameters (a link to node
    // 0 or to a node that reads as free: as RBTree_Node::ThrowZeroNode; a link that
    // CheckLink refuses: its error).
    uint32_t Search(I_File_Embedded* file, uint32_t fileSegment) override;
    // Checks the file's tree; writes what is wrong when a stream is given and
    // the reporter lets it. Never throws.
    bool Diagnose(I_File_Embedded* file, const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

    // A link read from a node, before the node it names is read: one that is no
    // segment of an embedded file (the map's own, or past the end of the volume
    // file) is damage of the volume (VolumeOnFile::ThrowOutsideFileSegments).
    void CheckLink(uint32_t link) const;

private:
    // Thrown inside Diagnose only.
    struct RBError
    {
    };
    struct RBBalanceError
    {
    };
    // A node names volume segment 0.
    struct ZeroLinkError
    {
        const RBTree_Node* node;
    };

    bool get_NeedSwap() const;
    RBTree_Node* MakeNode(uint32_t number) const;
    // The file's loaded root, loading it (black in memory) when the loaded tree is
    // missing or names another root than the record; null for a file without tree.
    RBTree_Node* AttachRoot(I_File_Embedded* file);
    RBTree_Node* Insert(RBTree_Node* node, uint32_t key, uint32_t number, bool isRight, uint32_t depth);
    // Removes the node of the greatest key, which must be `key`; returns its number.
    uint32_t RemoveLast(RBTree_Node*& root, uint32_t key);
    void CheckRB(RBTree_Node* node, uint32_t depth);
    void CheckBalanced(RBTree_Node* node, int32_t blacks, uint32_t depth);

    // The words of `count` nodes from node `first` on.
    void ReadWords(uint32_t first, uint32_t count, uint64_t* words);
    uint64_t ReadWords(uint32_t number);
    // The 8 bytes of a node as stored, and back.
    uint64_t ReadStored(uint32_t number);
    void WriteStored(uint32_t number, uint64_t stored);
    // MapSize × S / 8.
    uint32_t get_NodeCount() const;

    // The map file's iterator, which the file makes at the first ask.
    I_FileIterator* Iterator() const;

    VolumeOnFile* mVolume;
    smart_ptr<SegmentMapFile> mFile;
    int32_t mBlackHeight = -1;
    uint32_t mFreeSearch = 0;
};

} // namespace qmx
