/*
 * Maps the segments of embedded files to volume segments through one red-black tree per file.
 * Search walks the stored nodes directly, whereas AllocateSegment and DeallocateSegments change a
 * loaded tree that AttachRoot supplies, then store the new root's number in the file's record and
 * write the tree with WriteChain. The record's segment count gives the next or last key but is not
 * changed here, so the caller has to keep it in step. The scans for free or matching nodes read
 * the map in blocks and share no tree, only the position in mFreeSearch.
 */
#include "engine/storage/volumes/SegmentMap_RBTree.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/text/NumberText.h"
#include "base/text/String.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/volumes/FileRecord.h"
#include "engine/storage/volumes/RBTree_Node.h"
#include "engine/storage/volumes/SegmentMapFile.h"
#include "engine/storage/volumes/VolumeOnFile.h"
#include "engine/storage/volumes/VolumeOnFileHeader.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrMapCorrupted = 0x9952A; // ERR_INTERNAL_SEGMENTMAP_CORRUPTED
// A red-black tree of at most 2^21 nodes is at most 42 levels deep; a deeper walk
// runs through a damaged tree, perhaps in a circle.
constexpr uint32_t kMaxDepth = 64;
// Nodes read at a time by the scans of the map.
constexpr uint32_t kScanNodes = 512;
// Everything but the top bit, so that TruncateSegments takes a node with nothing but its colour
// set as free.
constexpr uint64_t kAllButColour = 0x7FFFFFFFFFFFFFFFull;

// Rotate and Insert write the opposite side as !dir, which works only while these two values are 0
// and 1.
constexpr int kLeft = RBTree_Node::kLeft;
constexpr int kRight = RBTree_Node::kRight;

[[noreturn]] void ThrowCorrupted()
{
    throw xInternalError(kErrMapCorrupted);
}

bool IsRed(const RBTree_Node* node)
{
    return node && node->get_IsRed();
}

// The child on side `!dir` of `top` takes its place; `top` becomes that child's
// child on side `dir`. Colours are left as they are.
RBTree_Node* Rotate(RBTree_Node* top, int dir)
{
    RBTree_Node* child = top->get_Child(!dir, true);
    RBTree_Node* inner = child->get_Child(dir, true);
    top->put_Child(!dir, inner);
    child->put_Child(dir, top);
    return child;
}

// Puts `node` where path.back() hung: the right child of the node before it on
// the path (every node of a path here is its parent's right child), or the root.
void Relink(RBTree_Node*& root, const std::vector<RBTree_Node*>& path, RBTree_Node* node)
{
    if (path.size() >= 2)
        path[path.size() - 2]->put_Child(kRight, node);
    else
        root = node;
}

} // namespace

SegmentMap_RBTree::SegmentMap_RBTree(VolumeOnFile* volume) : mVolume(volume), mFile(new SegmentMapFile(volume)) {}

SegmentMap_RBTree::~SegmentMap_RBTree()
{
    // The iterator holds a counted reference to the map file; without this call the two would keep
    // each other alive after the map is gone.
    mFile->DetachFromCache();
}

I_FileIterator* SegmentMap_RBTree::Iterator() const
{
    return mFile->get_Iterator();
}

const INTERFACE_ITEM* SegmentMap_RBTree::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_SegmentMap, OffsetOf<I_SegmentMap>(this)}, {0, 0}};
    return table;
}

bool SegmentMap_RBTree::get_NeedSwap() const
{
    return mVolume->get_NeedSwap();
}

RBTree_Node* SegmentMap_RBTree::MakeNode(uint32_t number) const
{
    return new RBTree_Node(this, Iterator(), get_NeedSwap(), number);
}

void SegmentMap_RBTree::CheckLink(uint32_t link) const
{
    if (!mVolume->IsFileSegment(link))
        mVolume->ThrowOutsideFileSegments(String("a node of the segment map links to segment"), link);
}

uint32_t SegmentMap_RBTree::get_HandlesPerSegment() const
{
    return mVolume->get_SegmentSize() >> 3;
}

uint32_t SegmentMap_RBTree::get_NodeCount() const
{
    // For example, a MapSize of 2 with segments of 65536 bytes gives 131072 / 8 = 16384 nodes. The
    // product is taken in 64 bits and then capped, because node numbers have 32 bits.
    const uint64_t count =
        uint64_t(mVolume->get_HeaderObject()->get_MapSize()) * mVolume->get_SegmentSize() / RBTree_Node::kNodeSize;
    return static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
}

void SegmentMap_RBTree::ReadWords(uint32_t first, uint32_t count, uint64_t* words)
{
    // The buffer holds kScanNodes nodes, so `count` must not be greater. `first` must be at least
    // 1: node 1 lies at position 0 of the map file, and node 0 would wrap around.
    char bytes[kScanNodes * RBTree_Node::kNodeSize];
    Iterator()->put_Pos(uint64_t(first - 1) * RBTree_Node::kNodeSize);
    Iterator()->Read(bytes, count * RBTree_Node::kNodeSize);
    const bool swap = get_NeedSwap();
    for (uint32_t i = 0; i < count; ++i)
        words[i] = RBTree_Node::Unpack(bytes + i * RBTree_Node::kNodeSize, swap);
}

uint64_t SegmentMap_RBTree::ReadWords(uint32_t number)
{
    // The words come back in the machine's byte order; ReadStored and WriteStored leave the bytes
    // as they are in the volume.
    const uint64_t stored = ReadStored(number);
    return RBTree_Node::Unpack(reinterpret_cast<const char*>(&stored), get_NeedSwap());
}

uint64_t SegmentMap_RBTree::ReadStored(uint32_t number)
{
    uint64_t stored = 0;
    Iterator()->put_Pos(uint64_t(number - 1) * RBTree_Node::kNodeSize);
    Iterator()->Read(reinterpret_cast<char*>(&stored), RBTree_Node::kNodeSize);
    return stored;
}

void SegmentMap_RBTree::WriteStored(uint32_t number, uint64_t stored)
{
    Iterator()->put_Pos(uint64_t(number - 1) * RBTree_Node::kNodeSize);
    Iterator()->Write(reinterpret_cast<const char*>(&stored), RBTree_Node::kNodeSize);
}

RBTree_Node* SegmentMap_RBTree::AttachRoot(I_File_Embedded* file)
{
    const FileRecord* record = file->get_FileRecord();
    RBTree_Node* head = file->get_HeadNode();
    if (head && head->get_Number() == record->headNode)
        return head;
    if (head)
    {
        // The file lets go of the old root before it is deleted, so that it is not left with a
        // dangling pointer if loading the new one throws.
        file->put_HeadNode(nullptr);
        delete head;
    }
    if (record->headNode == 0)
        return nullptr;
    std::unique_ptr<RBTree_Node> root(MakeNode(record->headNode));
    root->ReadNode();
    // A file's first node is written red. Left red here, it would break the rule against two reds
    // in a row as soon as a red child is put under it.
    root->put_IsRed(false);
    file->put_HeadNode(root.get());
    return root.release();
}

uint32_t SegmentMap_RBTree::Search(I_File_Embedded* file, uint32_t fileSegment)
{
    const FileRecord* record = file->get_FileRecord();
    // The root of a one-segment tree is the answer itself, so the map need not be read.
    if (record->segmentCount == 1 && fileSegment == 1)
        return record->headNode;
    uint32_t lastFileSegment = 0;
    uint32_t lastVolumeSegment = 0;
    file->GetLastUsedSegment(lastFileSegment, lastVolumeSegment);
    // File segment 0 means that nothing is remembered, since keys start at 1.
    if (lastFileSegment != 0 && lastFileSegment == fileSegment)
        return lastVolumeSegment;

    // The stored nodes, not the file's loaded tree: every change reaches the map at
    // once, a moved segment is renumbered only there, and a read then makes no node.
    uint32_t number = record->headNode;
    if (number == 0)
        ThrowCorrupted();
    uint64_t words = ReadWords(number);
    // `words` always holds the contents of node `number`. In a tree with root key 2, a search for
    // 3 finds 2 < 3, follows the right link, and that link is the volume segment returned once its
    // key matches.
    for (uint32_t depth = 0; RBTree_Node::KeyOf(words) != fileSegment; ++depth)
    {
        if (depth == kMaxDepth)
            ThrowCorrupted();
        const uint32_t link = RBTree_Node::KeyOf(words) < fileSegment ? RBTree_Node::RightLinkOf(words)
                                                                       : RBTree_Node::LeftLinkOf(words);
        // kNoLink is a proper missing child, so the key is not in the tree; a link of 0 names no
        // segment and is reported as a different kind of damage.
        if (link == RBTree_Node::kNoLink)
            ThrowCorrupted();
        if (link == 0)
            RBTree_Node::ThrowZeroNode();
        CheckLink(link);
        words = ReadWords(link);
        if (words == 0)
            RBTree_Node::ThrowZeroNode();
        number = link;
    }
    file->SetLastUsedSegment(fileSegment, number);
    return number;
}

void SegmentMap_RBTree::AllocateSegment(I_File_Embedded* file, uint32_t volumeSegment)
{
    FileRecord* record = file->get_FileRecord();
    RBTree_Node* root = AttachRoot(file);
    if (!root)
    {
        // The node is written and dropped rather than given to the file; the next AttachRoot loads
        // it through the record.
        const std::unique_ptr<RBTree_Node> node(
            RBTree_Node::MakeNew(this, Iterator(), get_NeedSwap(), volumeSegment, 1));
        node->WriteNode();
        record->headNode = volumeSegment;
        return;
    }
    try
    {
        // With a segment count of 4 the new key is 5. If the caller did not raise the count
        // afterwards, the next call would meet key 5 again and throw.
        root = Insert(root, record->segmentCount + 1, volumeSegment, false, 0);
    }
    catch (...)
    {
        // Nothing was written: the next use loads the tree from the map again.
        file->put_HeadNode(nullptr);
        delete root;
        throw;
    }
    // The walk down can leave another node on top or a red one, so the root is blackened and its
    // number stored anew each time.
    root->put_IsRed(false);
    record->headNode = root->get_Number();
    file->put_HeadNode(root);
    root->WriteChain();
}

// Returns the top of the subtree after the insertion, which may be another node than the one
// passed in. `isRight` tells whether `node` is its parent's right child. AllocateSegment passes a
// key above all others, so in a sound tree the walk keeps to the right, though both sides are
// handled.
RBTree_Node* SegmentMap_RBTree::Insert(RBTree_Node* node, uint32_t key, uint32_t number, bool isRight, uint32_t depth)
{
    if (depth == kMaxDepth)
        ThrowCorrupted();
    if (!node)
        return RBTree_Node::MakeNew(this, Iterator(), get_NeedSwap(), number, key);
    // Splitting full nodes on the way down leaves room below, so that the rotations on the way
    // back are enough.
    if (node->get_Is4Node())
        node->Divide4to22();
    if (key == node->get_Key())
        ThrowCorrupted();

    // Top-down insertion: the nodes on the way are all written with their parents.
    const int dir = key < node->get_Key() ? kLeft : kRight;
    // A reference to the parent's own slot, so that a subtree with a new top is hung in the right
    // place by the assignment.
    RBTree_Node*& child = node->get_Child(dir, true);
    child = Insert(child, key, number, dir == kRight, depth + 1);
    // Two reds that bend, one to each side, are first brought into line; the parent's call then
    // finds them on one side and settles them with the rotation below.
    if (node->get_IsRed() && IsRed(node->get_Child(dir, false)) && isRight != (dir == kRight))
        node = Rotate(node, !dir);
    RBTree_Node* next = node->get_Child(dir, false);
    // Two reds in a row on one side: the middle node rises and becomes black, the old top becomes
    // red. With black 1, red 2 and a new red 3 to its right, 2 ends on top with red children 1 and
    // 3.
    if (IsRed(next) && IsRed(next->get_Child(dir, false)))
    {
        node = Rotate(node, !dir);
        node->put_IsRed(false);
        node->get_Child(!dir, true)->put_IsRed(true);
    }
    return node;
}

void SegmentMap_RBTree::DeallocateSegments(I_File_Embedded* file, uint32_t count)
{
    FileRecord* record = file->get_FileRecord();
    RBTree_Node* root = AttachRoot(file);
    if (!root)
        ThrowCorrupted();
    try
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!root)
                ThrowCorrupted();
            // Keys go from the top down: with a segment count of 5 and a `count` of 2, first 5 and
            // then 4.
            const uint32_t removed = RemoveLast(root, record->segmentCount - i);
            uint32_t lastFileSegment = 0;
            uint32_t lastVolumeSegment = 0;
            file->GetLastUsedSegment(lastFileSegment, lastVolumeSegment);
            // Otherwise Search would go on answering with a segment that is now free.
            if (lastVolumeSegment == removed)
                file->SetLastUsedSegment(0, 0);
        }
    }
    catch (...)
    {
        // The loaded tree no longer matches the map: the next use loads it again.
        file->put_HeadNode(nullptr);
        delete root;
        throw;
    }
    // When the last node is gone the record names no root, and there is nothing left to write.
    record->headNode = root ? root->get_Number() : 0;
    file->put_HeadNode(root);
    if (root)
    {
        root->put_IsRed(false);
        root->WriteChain();
    }
}

// Takes the last node off the right spine, lets its left child move up, and then repairs the black
// count from the bottom up if a black node was lost. `root` is changed when the top of the tree
// changes. The tree must not be empty.
uint32_t SegmentMap_RBTree::RemoveLast(RBTree_Node*& root, uint32_t key)
{
    // The greatest key is at the end of the right spine; every node of `path` is the
    // right child of the one before it.
    std::vector<RBTree_Node*> path;
    for (RBTree_Node* node = root; node; node = node->get_Right(true))
    {
        if (path.size() == kMaxDepth)
            ThrowCorrupted();
        path.push_back(node);
    }
    RBTree_Node* last = path.back();
    if (last->get_Key() != key)
        ThrowCorrupted();
    RBTree_Node* child = last->get_Left(true);
    const bool wasRed = last->get_IsRed();
    const uint32_t number = last->get_Number();
    Relink(root, path, child);
    path.pop_back();
    RBTree_Node::Erase(last);
    // A red node counts for nothing in the black height, so no repair is needed.
    if (wasRed)
        return number;
    // The red child turns black and makes up for the lost node. Removing 2 from black 2 with red
    // left child 1 leaves 1 as a black root.
    if (IsRed(child))
    {
        child->put_IsRed(false);
        return number;
    }

    // The right side of path.back() lacks one black node.
    while (!path.empty())
    {
        RBTree_Node* parent = path.back();
        RBTree_Node* sibling = parent->get_Left(true);
        // The right side has just lost a black node, so in a balanced tree the left side still has
        // one and cannot be empty.
        if (!sibling)
            ThrowCorrupted();
        // A red sibling is rotated above the parent, which gives the parent a black sibling and
        // makes it red. With a red parent, each of the cases below ends the loop in this same
        // pass.
        if (sibling->get_IsRed())
        {
            if (!sibling->get_Right(true))
                ThrowCorrupted();
            RBTree_Node* top = Rotate(parent, kRight);
            top->put_IsRed(false);
            parent->put_IsRed(true);
            // Relink finds the place from the length of `path`, so it has to run before `parent`
            // is pushed one level down.
            Relink(root, path, top);
            path.back() = top;
            path.push_back(parent);
            sibling = parent->get_Left(true);
        }
        RBTree_Node* outer = sibling->get_Left(true);
        RBTree_Node* inner = sibling->get_Right(true);
        if (!IsRed(outer) && !IsRed(inner))
        {
            // Now both sides of the parent are one black short. A red parent makes that good by
            // turning black; a black one hands the lack up to its own parent. Removing 3 from
            // black 2 with black children 1 and 3 turns 1 red and ends at the root.
            sibling->put_IsRed(true);
            if (parent->get_IsRed())
            {
                parent->put_IsRed(false);
                return number;
            }
            path.pop_back();
            continue;
        }
        // Only the inner child is red. It is rotated above the sibling and the two swap names and
        // colours, so that the red node is on the outside as the last step expects.
        if (!IsRed(outer))
        {
            inner->get_Left(true);
            parent->put_Child(kLeft, Rotate(sibling, kLeft));
            inner->put_IsRed(false);
            sibling->put_IsRed(true);
            outer = sibling;
            sibling = inner;
        }
        sibling->get_Right(true);
        // The sibling takes the parent's place and colour, and the parent moves down to the right
        // as the missing black node. The left side loses the sibling as a black node, which the
        // outer child replaces by turning black.
        sibling->put_IsRed(parent->get_IsRed());
        parent->put_IsRed(false);
        outer->put_IsRed(false);
        Relink(root, path, Rotate(parent, kRight));
        return number;
    }
    // The lack has reached the root: every path is shorter by the same one black node, so the tree
    // is balanced.
    return number;
}

uint32_t SegmentMap_RBTree::FindFreeSegment()
{
    const uint32_t total = get_NodeCount();
    // With a MapSize of 2 and no remembered position, the search starts at node 3, past the map's
    // own segments.
    uint32_t n = mFreeSearch == 0 ? mVolume->get_HeaderObject()->get_MapSize() + 1 : mFreeSearch + 1;
    uint64_t words[kScanNodes];
    while (n <= total)
    {
        const uint32_t count = std::min(kScanNodes, total - n + 1);
        ReadWords(n, count, words);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (RBTree_Node::KeyOf(words[i]) == 0)
            {
                // The node is not marked as taken, only passed over: the next call starts behind
                // it even if nothing has been written to it yet. Nodes freed further down are
                // found only after the search starts over.
                mFreeSearch = n + i;
                return mFreeSearch;
            }
        }
        n += count;
    }
    mFreeSearch = 0;
    return 0;
}

uint32_t SegmentMap_RBTree::FindIndexOfSegmentWithValue(uint32_t key, uint32_t start)
{
    const uint32_t end = mVolume->get_SegmentCount();
    uint64_t words[kScanNodes];
    // Nodes are numbered from 1, and ReadWords subtracts 1 from the first number, so a `start` of
    // 0 is raised. Keys repeat from file to file, so the match may belong to any file.
    for (uint32_t n = std::max(start, 1u); n < end;)
    {
        const uint32_t count = std::min(kScanNodes, end - n);
        ReadWords(n, count, words);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (RBTree_Node::KeyOf(words[i]) == key)
                return n + i;
        }
        n += count;
    }
    return 0;
}

uint32_t SegmentMap_RBTree::TruncateSegments()
{
    const uint32_t n = mVolume->get_SegmentCount();
    const uint32_t mapSize = mVolume->get_HeaderObject()->get_MapSize();
    uint32_t k = 0;
    // Counts down from node SegmentCount: with 10 segments, a MapSize of 1, nodes 10 and 9 free
    // and 8 in use, the result is 2.
    while (n - k > mapSize && (ReadWords(n - k) & kAllButColour) == 0)
        ++k;
    // The remembered position may lie among the nodes just counted, so it is forgotten.
    mFreeSearch = 0;
    return k;
}

void SegmentMap_RBTree::MoveSegment(uint32_t from, uint32_t to, uint32_t, bool)
{
    bool redirected = false;
    // Loaded trees come first, because a link corrected only in the map would remain stale in a
    // loaded node.
    for (uint32_t i = 1; i <= mVolume->get_FileCount() && !redirected; ++i)
    {
        RBTree_Node* head = mVolume->get_FileAt(i)->get_HeadNode();
        redirected = head && head->UpdateChain(from, to);
    }

    const uint32_t end = mVolume->get_SegmentCount();
    uint64_t words[kScanNodes];
    // No loaded tree held the link, so the stored nodes are searched. A node has at most one
    // parent, so the first link found is the only one; for a root none is found and the scan runs
    // to its end.
    for (uint32_t n = mVolume->get_HeaderObject()->get_MapSize() + 1; !redirected && n < end;)
    {
        const uint32_t count = std::min(kScanNodes, end - n);
        ReadWords(n, count, words);
        for (uint32_t i = 0; i < count && !redirected; ++i)
        {
            for (int side : {kLeft, kRight})
            {
                const uint32_t link =
                    side == kLeft ? RBTree_Node::LeftLinkOf(words[i]) : RBTree_Node::RightLinkOf(words[i]);
                if (RBTree_Node::KeyOf(words[i]) == 0 || link != from)
                    continue;
                uint64_t stored = RBTree_Node::WithLink(words[i], side, to);
                // WithLink works on words in the machine's order, while WriteStored expects the
                // volume's byte order.
                if (get_NeedSwap())
                    stored = __builtin_bswap64(stored);
                WriteStored(n + i, stored);
                redirected = true;
                break;
            }
        }
        n += count;
    }

    // Both sides are in stored form, so no swap is needed. Node `to` is overwritten without a look
    // at it and must be free; `from` becomes free by being zeroed.
    WriteStored(to, ReadStored(from));
    WriteStored(from, 0);
}

void SegmentMap_RBTree::OnVolumeCreate()
{
    mFile->DoCreate();
    const std::unique_ptr<RBTree_Node> node(RBTree_Node::MakeNew(this, Iterator(), get_NeedSwap(), 2, 1));
    node->WriteNode();
}

void SegmentMap_RBTree::OnVolumeOpen()
{
    mFile->DoOpen();
}

void SegmentMap_RBTree::OnVolumeClose()
{
    mFile->Close();
}

void SegmentMap_RBTree::OnVolumeFlush()
{
    mFile->Flush();
}

bool SegmentMap_RBTree::Diagnose(I_File_Embedded* file, const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    bool ok = true;
    // The outer block catches failures of the reporter or the stream, the inner one damage of the
    // tree, so that the latter still reaches put_Result.
    try
    {
        DiagnoseReporter reporter(stream, level, kObjectLevel_Storage, String());
        const FileRecord* record = file->get_FileRecord();
        if (record->headNode != 0 && record->segmentCount != 0)
        {
            const bool write = stream && reporter.IsWriteAllowed();
            const ToCharPtr name(file->get_NumericName());
            try
            {
                RBTree_Node* root = AttachRoot(file);
                // The walk for colours and links comes first, so zero links are reported before
                // the black nodes are counted. -1 tells CheckBalanced that no path has been
                // measured yet.
                CheckRB(root, 0);
                mBlackHeight = -1;
                CheckBalanced(root, 0, 0);
            }
            catch (const RBError&)
            {
                ok = false;
                if (write)
                    stream->put("File {").put(name.c_str()).put("}: the tree corrupted: definion violated.\n");
            }
            catch (const RBBalanceError&)
            {
                ok = false;
                if (write)
                    stream->put("File {").put(name.c_str()).put("}: the tree corrupted: balance violated.\n");
            }
            catch (const ZeroLinkError& error)
            {
                ok = false;
                if (write)
                {
                    const RBTree_Node* node = error.node;
                    stream->put("File's node references 0 volume segment: {")
                        .put(ToCharPtr(node->get_Key()).c_str())
                        .put("(")
                        .put(ToCharPtr(node->get_Number()).c_str())
                        .put(") ")
                        .put(ToCharPtr(node->get_Link(kLeft)).c_str())
                        .put(" ")
                        .put(ToCharPtr(node->get_Link(kRight)).c_str())
                        .put("}\n");
                }
            }
            catch (const xException& error)
            {
                ok = false;
                if (write)
                {
                    const String& text = error.get_ErrorString();
                    if (!text.isEmpty())
                        stream->put(text.getBufferA(nullptr));
                    stream->put("\n");
                }
            }
            catch (...)
            {
                ok = false;
                if (write)
                    stream->put("Tree of Segment Map - unknown error.\n");
            }
        }
        reporter.put_Result(ok);
    }
    catch (...)
    {
        // The report stream failed, so the tree is not known to be sound.
        ok = false;
    }
    return ok;
}

void SegmentMap_RBTree::CheckRB(RBTree_Node* node, uint32_t depth)
{
    if (!node)
        return;
    // Without this limit, links that run in a circle would recurse without end.
    if (depth == kMaxDepth)
        ThrowCorrupted();
    for (int side : {kLeft, kRight})
    {
        // Tested before the child is asked for, so that the report can show the node holding the
        // bad link.
        if (node->get_Link(side) == 0)
            throw ZeroLinkError{node};
        RBTree_Node* child = node->get_Child(side, false);
        if (node->get_IsRed() && IsRed(child))
            throw RBError{};
        CheckRB(child, depth + 1);
    }
}

void SegmentMap_RBTree::CheckBalanced(RBTree_Node* node, int32_t blacks, uint32_t depth)
{
    if (!node)
    {
        // The first missing child sets the black height and the others must match it. With black 2
        // and a red left child 1, all three missing children are reached after one black node.
        if (mBlackHeight == -1)
            mBlackHeight = blacks;
        else if (mBlackHeight != blacks)
            throw RBBalanceError{};
        return;
    }
    if (depth == kMaxDepth)
        ThrowCorrupted();
    blacks += node->get_IsRed() ? 0 : 1;
    CheckBalanced(node->get_Left(false), blacks, depth + 1);
    CheckBalanced(node->get_Right(false), blacks, depth + 1);
}

} // namespace qmx
