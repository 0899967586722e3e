// qmx::RBTree_Node: the in-memory image of one node of a volume's segment map while
// an embedded file's segment tree uses it.
//
// Node N describes volume segment N and lies at offset (N - 1) × 8 of the map. It is
// two unsigned 32-bit words, word 0 first, each little-endian in a machine-order
// volume; in a big-endian volume the 8 bytes are stored reversed (a big-endian
// 64-bit number whose high half is word 1):
//
//   word  bits   field
//   0     0-20   right link: node number of the right child, 0x1FFFFF for none
//   0     21-31  low 11 bits of the left link
//   1     0-9    high 10 bits of the left link (0x1FFFFF for none)
//   1     10-30  key: the file segment this volume segment holds; 0 = free
//   1     31     colour: 1 red, 0 black
//
// A free node is all zero. The nodes of one file form a red-black tree keyed by
// file segment; a node object owns the child objects loaded below it. Children are
// loaded when first asked for; a side is "known" once its pointer is
// authoritative (loaded, or known to be empty), and "changed" when the child must
// be written with its parent (WriteChain).
#pragma once

#include <cstdint>

namespace qmx
{

class I_FileIterator;
class SegmentMap_RBTree;

class RBTree_Node
{
public:
    static constexpr uint32_t kNoLink = 0x1FFFFF;
    static constexpr uint32_t kNodeSize = 8;
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;

    // An object for node `number` of `map`, not read yet. The iterator is the map's;
    // neither is owned.
    RBTree_Node(const SegmentMap_RBTree* map, I_FileIterator* iterator, bool needSwap, uint32_t number);
    // Deletes the loaded children; writes nothing.
    ~RBTree_Node();

    RBTree_Node(const RBTree_Node&) = delete;
    RBTree_Node& operator=(const RBTree_Node&) = delete;

    // A new red node of `key` without children, not written yet.
    static RBTree_Node* MakeNew(const SegmentMap_RBTree* map, I_FileIterator* iterator, bool needSwap, uint32_t number,
                                uint32_t key);

    // xInternalError ERR_INTERNAL_SEGMENTMAP_CORRUPTED (0x9952a) with the text
    // "Embedded file's tree corrupted: 0 node found": a link names node 0, or a
    // linked node reads as free.
    [[noreturn]] static void ThrowZeroNode();

    // The words of the 8 stored bytes, word 0 in the low half.
    static uint64_t Unpack(const char* bytes, bool needSwap);
    static uint32_t KeyOf(uint64_t words) { return static_cast<uint32_t>(words >> 42) & kNoLink; }
    static uint32_t RightLinkOf(uint64_t words) { return static_cast<uint32_t>(words) & kNoLink; }
    static uint32_t LeftLinkOf(uint64_t words)
    {
        return (static_cast<uint32_t>(words) >> 21 | static_cast<uint32_t>(words >> 32) << 11) & kNoLink;
    }
    // `words` with the link of `side` replaced.
    static uint64_t WithLink(uint64_t words, int side, uint32_t link);

    uint32_t get_Number() const { return mNumber; }
    uint32_t get_Key() const { return mWord1 >> 10 & kNoLink; }
    bool get_IsRed() const { return (mWord1 >> 31) != 0; }
    void put_IsRed(bool red) { mWord1 = red ? mWord1 | 0x80000000u : mWord1 & 0x7FFFFFFFu; }
    bool get_IsFree() const { return mWord0 == 0 && mWord1 == 0; }
    // The number of the child on `side` as it would be stored: the loaded child's,
    // kNoLink for a side known to be empty, else the stored link.
    uint32_t get_Link(int side) const;

    // The child pointer of `side`, loading the child on first use; `mark` flags the
    // side changed. A link to node 0, or a child that reads as a free node, throws
    // as ThrowZeroNode; a link to a node that is no segment of an embedded file
    // throws before it is read (SegmentMap_RBTree::CheckLink).
    RBTree_Node*& get_Child(int side, bool mark);
    RBTree_Node*& get_Left(bool mark) { return get_Child(kLeft, mark); }
    RBTree_Node*& get_Right(bool mark) { return get_Child(kRight, mark); }
    // Makes `child` (null: none) the authoritative child of `side`, flagged changed.
    void put_Child(int side, RBTree_Node* child);

    // Positions the map iterator at the node and reads it; clears the flags.
    void ReadNode();
    // The 8 bytes to store, in machine order.
    uint64_t CreatePackedNode() const;
    void WriteNode();
    // Writes this node and, through the changed flags, every changed node below it;
    // clears the flags.
    void WriteChain();
    // This node red, both children black and changed.
    void Divide4to22();
    // Black with two red children; loads both.
    bool get_Is4Node();
    // Writes the node as free and deletes the object, whose children must have been
    // released or moved first.
    static void Erase(RBTree_Node* node);

    // Renames node `from` to `to` among the loaded nodes from here down: this node
    // itself, or the link of a node that names it (also when the child is not
    // loaded). Writes what changed; false when no loaded node held `from`.
    bool UpdateChain(uint32_t from, uint32_t to);

private:
    bool UpdateChildLinks(uint32_t from, uint32_t to);
    void LoadWords(uint64_t words);

    const SegmentMap_RBTree* mMap;
    I_FileIterator* mIterator;
    bool mNeedSwap;
    uint32_t mNumber;
    uint32_t mWord0 = 0;
    uint32_t mWord1 = 0;
    RBTree_Node* mChild[2] = {nullptr, nullptr};
    bool mKnown[2] = {false, false};
    bool mChanged[2] = {false, false};
};

} // namespace qmx
