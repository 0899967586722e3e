/*
 * Runs random, ascending and small hand-made key sets through the tree and uses a std::set as the
 * model of what it should hold. Each key is stored with three times itself as its value, so a node
 * that ends up with another key's value shows. ExpectSameAs joins the two sides: it has
 * CheckSubtree prove the structure from the root down, then compares the count and the in-order
 * keys with the set. Tree and set must therefore be changed in step before it is called.
 */
#include "engine/storage/volumes/RBTree.h"

#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using Tree = RBTree<uint64_t, uint64_t>;
using Node = Tree::Node;

// The black height of the subtree, after checking order, colours and values; -1
// and a test failure when a property is broken.
int CheckSubtree(const Node* node, const uint64_t* low, const uint64_t* high)
{
    // An empty subtree counts as height 1, so even an empty tree gives a positive result and -1
    // stays free for failure.
    if (!node)
        return 1;
    // Both bounds are exclusive, so a duplicate key fails too; a null bound means that side is
    // open.
    if ((low && node->key <= *low) || (high && node->key >= *high))
    {
        ADD_FAILURE() << "key " << node->key << " out of order";
        return -1;
    }
    if (node->value != node->key * 3)
    {
        ADD_FAILURE() << "key " << node->key << " carries another key's value";
        return -1;
    }
    for (const Node* child : node->link)
    {
        if (node->red && child && child->red)
        {
            ADD_FAILURE() << "red node " << node->key << " has a red child";
            return -1;
        }
    }
    const int left = CheckSubtree(node->link[Tree::kLeft], low, &node->key);
    const int right = CheckSubtree(node->link[Tree::kRight], &node->key, high);
    // The failure was already reported further down, so it is only passed up.
    if (left < 0 || right < 0)
        return -1;
    if (left != right)
    {
        ADD_FAILURE() << "black heights differ below " << node->key;
        return -1;
    }
    // A black root over two red leaves gives 1 + 1 = 2: the red nodes add nothing to the 1 of
    // their empty links.
    return left + (node->red ? 0 : 1);
}

void ExpectSameAs(const Tree& tree, const std::set<uint64_t>& reference)
{
    // CheckSubtree compares a node only with its children, so a red root has to be caught here.
    ASSERT_TRUE(!tree.get_Root() || !tree.get_Root()->red);
    ASSERT_GT(CheckSubtree(tree.get_Root(), nullptr, nullptr), 0);
    ASSERT_EQ(reference.size(), tree.Count());
    std::vector<uint64_t> keys;
    tree.InOrder(
        [&](const Node& node)
        {
            keys.push_back(node.key);
            return true;
        });
    ASSERT_EQ(std::vector<uint64_t>(reference.begin(), reference.end()), keys);
}

TEST(RBTree, KeepsTheRedBlackPropertiesThroughRandomInsertsAndRemoves)
{
    // The fixed seed makes a failing step repeatable.
    std::mt19937_64 random(20240611);
    Tree tree;
    std::set<uint64_t> reference;
    for (int step = 0; step < 4000; ++step)
    {
        // Only 300 keys are possible, so 4000 steps hit present and absent keys often.
        const uint64_t key = (random() % 300) * 4096;
        const bool present = reference.count(key) != 0;
        // Insert is never given a key the tree holds. A present key is always removed, and about a
        // third of the absent ones go to Remove to check that it returns false.
        if (!present && random() % 3 != 0)
        {
            tree.Insert(key, key * 3);
            reference.insert(key);
        }
        else
        {
            EXPECT_EQ(present, tree.Remove(key));
            reference.erase(key);
        }
        if (step % 16 == 0)
            ExpectSameAs(tree, reference);

        // The key itself may be present or not at this point; both neighbours are strict, so it
        // must never be its own neighbour.
        const auto next = reference.upper_bound(key);
        const Node* greater = tree.NextGreaterThan(key);
        ASSERT_EQ(next == reference.end(), greater == nullptr);
        if (greater)
        {
            EXPECT_EQ(*next, greater->key);
        }
        const auto lower = reference.lower_bound(key);
        const Node* smaller = tree.PrevSmallerThan(key);
        ASSERT_EQ(lower == reference.begin(), smaller == nullptr);
        if (smaller)
        {
            EXPECT_EQ(*std::prev(lower), smaller->key);
        }
        EXPECT_EQ(reference.count(key) != 0, tree.Find(key) != nullptr);
    }
    ExpectSameAs(tree, reference);
    while (!reference.empty())
    {
        EXPECT_TRUE(tree.Remove(*reference.begin()));
        reference.erase(reference.begin());
        ExpectSameAs(tree, reference);
    }
    EXPECT_TRUE(tree.get_IsEmpty());
    EXPECT_FALSE(tree.Remove(0));
}

TEST(RBTree, AscendingInsertsStayBalanced)
{
    Tree tree;
    std::set<uint64_t> reference;
    for (uint64_t key = 0; key < 1024; ++key)
    {
        tree.Insert(key, key * 3);
        reference.insert(key);
    }
    ExpectSameAs(tree, reference);
    EXPECT_EQ(1023u, tree.Last()->key);
    int depth = 0;
    for (const Node* node = tree.get_Root(); node; node = node->link[Tree::kLeft])
        ++depth;
    // A red-black tree of n keys is at most 2 * log2(n + 1) nodes deep, which for 1024 keys is
    // just over 20.
    EXPECT_LE(depth, 20);
}

TEST(RBTree, WalksStopWhenTheVisitorSaysSo)
{
    Tree tree;
    for (uint64_t key : {40, 10, 30, 20, 50})
        tree.Insert(key, key * 3);
    std::vector<uint64_t> seen;
    // The key is recorded before the visitor returns false, so 30 is still seen while 40 and 50
    // are not.
    auto upTo30 = [&](const Node& node)
    {
        seen.push_back(node.key);
        return node.key != 30;
    };
    EXPECT_FALSE(tree.InOrder(upTo30));
    EXPECT_EQ((std::vector<uint64_t>{10, 20, 30}), seen);

    seen.clear();
    EXPECT_TRUE(tree.PostOrder(
        [&](const Node& node)
        {
            seen.push_back(node.key);
            return true;
        }));
    ASSERT_EQ(5u, seen.size());
    // The shape of the tree is left open; only the root's place is fixed, last in post-order and
    // first in pre-order.
    EXPECT_EQ(tree.get_Root()->key, seen.back());

    seen.clear();
    tree.PreOrder(
        [&](const Node& node)
        {
            seen.push_back(node.key);
            return true;
        });
    EXPECT_EQ(tree.get_Root()->key, seen.front());
}

} // namespace
} // namespace qmx
