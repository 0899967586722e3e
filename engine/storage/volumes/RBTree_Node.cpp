/*
 * Loads, changes and stores single 8-byte map nodes through the map's iterator. get_Child brings a
 * child in on first use and checks it; from then on the child object's number, not the link bits
 * in the parent's words, decides what is stored, and CreatePackedNode merges the two through
 * get_Link. Changes stay in memory until WriteNode or WriteChain, whereas Erase and UpdateChain
 * write at once. The iterator's position is shared, so each read or write here sets it first.
 */
#include "engine/storage/volumes/RBTree_Node.h"

#include <cstring>
#include <memory>

#include "base/errors/xException.h"
#include "engine/storage/files/I_FileIterator.h"
#include "engine/storage/volumes/SegmentMap_RBTree.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrMapCorrupted = 0x9952A; // ERR_INTERNAL_SEGMENTMAP_CORRUPTED
constexpr char kZeroNodeText[] = "Embedded file's tree corrupted: 0 node found";
constexpr uint32_t kLowLeftBits = 11;
constexpr uint32_t kHighLeftMask = 0x3FF;

} // namespace

void RBTree_Node::ThrowZeroNode()
{
    throw xInternalError(kErrMapCorrupted, kZeroNodeText);
}

RBTree_Node::RBTree_Node(const SegmentMap_RBTree* map, I_FileIterator* iterator, bool needSwap, uint32_t number)
    : mMap(map), mIterator(iterator), mNeedSwap(needSwap), mNumber(number)
{
}

RBTree_Node::~RBTree_Node()
{
    delete mChild[kLeft];
    delete mChild[kRight];
}

RBTree_Node* RBTree_Node::MakeNew(const SegmentMap_RBTree* map, I_FileIterator* iterator, bool needSwap,
                                  uint32_t number, uint32_t key)
{
    RBTree_Node* node = new RBTree_Node(map, iterator, needSwap, number);
    // Bit 10 of word 1, where the key starts, is bit 42 of the 64-bit value.
    node->LoadWords(WithLink(WithLink(uint64_t(key & kNoLink) << 42, kLeft, kNoLink), kRight, kNoLink));
    node->put_IsRed(true);
    node->mKnown[kLeft] = true;
    node->mKnown[kRight] = true;
    return node;
}

uint64_t RBTree_Node::Unpack(const char* bytes, bool needSwap)
{
    uint64_t words;
    std::memcpy(&words, bytes, kNodeSize);
    return needSwap ? __builtin_bswap64(words) : words;
}

// A left link is split across the words. For link 0x1234, the low 11 bits (0x234) go to bits 21-31
// of word 0 and the rest (2) to the low bits of word 1; the key and colour are kept.
uint64_t RBTree_Node::WithLink(uint64_t words, int side, uint32_t link)
{
    link &= kNoLink;
    uint32_t word0 = static_cast<uint32_t>(words);
    uint32_t word1 = static_cast<uint32_t>(words >> 32);
    if (side == kRight)
    {
        word0 = (word0 & ~kNoLink) | link;
    }
    else
    {
        word0 = (word0 & kNoLink) | link << (32 - kLowLeftBits);
        word1 = (word1 & ~kHighLeftMask) | link >> kLowLeftBits;
    }
    return uint64_t(word1) << 32 | word0;
}

void RBTree_Node::LoadWords(uint64_t words)
{
    mWord0 = static_cast<uint32_t>(words);
    mWord1 = static_cast<uint32_t>(words >> 32);
}

uint32_t RBTree_Node::get_Link(int side) const
{
    // A loaded child may have been renamed since the parent was read, so its own number wins over
    // the stored bits.
    if (mChild[side])
        return mChild[side]->mNumber;
    if (mKnown[side])
        return kNoLink;
    const uint64_t words = uint64_t(mWord1) << 32 | mWord0;
    return side == kLeft ? LeftLinkOf(words) : RightLinkOf(words);
}

RBTree_Node*& RBTree_Node::get_Child(int side, bool mark)
{
    RBTree_Node*& child = mChild[side];
    if (!child && !mKnown[side])
    {
        const uint32_t link = get_Link(side);
        if (link != kNoLink)
        {
            if (link == 0)
                ThrowZeroNode();
            mMap->CheckLink(link);
            // Held by the unique_ptr until checked, so a throw frees it and leaves the side
            // unknown.
            std::unique_ptr<RBTree_Node> loaded(new RBTree_Node(mMap, mIterator, mNeedSwap, link));
            loaded->ReadNode();
            if (loaded->get_IsFree())
                ThrowZeroNode();
            child = loaded.release();
        }
        mKnown[side] = true;
    }
    if (mark)
        mChanged[side] = true;
    return child;
}

// The previous child is neither deleted nor written; the caller must already have taken it over.
void RBTree_Node::put_Child(int side, RBTree_Node* child)
{
    mChild[side] = child;
    mKnown[side] = true;
    mChanged[side] = true;
}

void RBTree_Node::ReadNode()
{
    char bytes[kNodeSize];
    mIterator->put_Pos(uint64_t(mNumber - 1) * kNodeSize);
    mIterator->Read(bytes, kNodeSize);
    LoadWords(Unpack(bytes, mNeedSwap));
    for (int side : {kLeft, kRight})
    {
        mKnown[side] = false;
        mChanged[side] = false;
    }
}

uint64_t RBTree_Node::CreatePackedNode() const
{
    const uint64_t words = uint64_t(mWord1) << 32 | mWord0;
    return WithLink(WithLink(words, kLeft, get_Link(kLeft)), kRight, get_Link(kRight));
}

void RBTree_Node::WriteNode()
{
    uint64_t words = CreatePackedNode();
    if (mNeedSwap)
        words = __builtin_bswap64(words);
    char bytes[kNodeSize];
    std::memcpy(bytes, &words, kNodeSize);
    mIterator->put_Pos(uint64_t(mNumber - 1) * kNodeSize);
    mIterator->Write(bytes, kNodeSize);
}

// Writes in key order: left subtree, this node, right subtree. The flags are cleared last, so a
// throw on the way leaves this node's own flags set.
void RBTree_Node::WriteChain()
{
    if (mChanged[kLeft] && mChild[kLeft])
        mChild[kLeft]->WriteChain();
    WriteNode();
    if (mChanged[kRight] && mChild[kRight])
        mChild[kRight]->WriteChain();
    mChanged[kLeft] = false;
    mChanged[kRight] = false;
}

// Needs both children present. Swapping the colours keeps the number of black nodes on every path,
// and marking both sides lets WriteChain reach the recoloured children.
void RBTree_Node::Divide4to22()
{
    put_IsRed(true);
    get_Left(true)->put_IsRed(false);
    get_Right(true)->put_IsRed(false);
}

bool RBTree_Node::get_Is4Node()
{
    if (get_IsRed())
        return false;
    const RBTree_Node* left = get_Left(false);
    const RBTree_Node* right = get_Right(false);
    return left && right && left->get_IsRed() && right->get_IsRed();
}

void RBTree_Node::Erase(RBTree_Node* node)
{
    node->mWord0 = 0;
    node->mWord1 = 0;
    const uint64_t zero = 0;
    char bytes[kNodeSize];
    std::memcpy(bytes, &zero, kNodeSize);
    node->mIterator->put_Pos(uint64_t(node->mNumber - 1) * kNodeSize);
    node->mIterator->Write(bytes, kNodeSize);
    // The destructor deletes whatever children are still linked, so the pointers are dropped
    // first.
    node->mChild[kLeft] = nullptr;
    node->mChild[kRight] = nullptr;
    delete node;
}

bool RBTree_Node::UpdateChain(uint32_t from, uint32_t to)
{
    if (mNumber == from)
    {
        // WriteNode computes its offset from mNumber, so this stores the node at its new place;
        // the old place is not cleared.
        mNumber = to;
        WriteNode();
        return true;
    }
    return UpdateChildLinks(from, to);
}

bool RBTree_Node::UpdateChildLinks(uint32_t from, uint32_t to)
{
    for (int side : {kLeft, kRight})
    {
        if (get_Link(side) != from)
            continue;
        if (RBTree_Node* child = mChild[side])
        {
            // Renaming the child first makes the parent's WriteNode pack the new number; the child
            // then writes itself at the new place.
            child->mNumber = to;
            WriteNode();
            child->WriteNode();
        }
        else
        {
            // With no child object there is nothing to store at `to`; only the parent's link
            // changes.
            LoadWords(WithLink(uint64_t(mWord1) << 32 | mWord0, side, to));
            WriteNode();
        }
        return true;
    }
    for (int side : {kLeft, kRight})
    {
        if (mChild[side] && mChild[side]->UpdateChildLinks(from, to))
            return true;
    }
    return false;
}

} // namespace qmx
