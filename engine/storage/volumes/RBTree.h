// qmx::RBTree: an ordered map kept as a red-black tree in the 2-3-4 form (a red
// node belongs to its black parent's 3-node or 4-node). Insertion splits 4-nodes on
// the way down; removal pushes a red node down on the way to the key, so neither
// needs parent links or a second pass.
//
// Keys are unique: callers insert a key only after a lookup of it failed. Every
// operation is logarithmic; the traversals are recursive to a depth of at most
// twice the black height.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"

namespace qmx
{

template <class K, class V> struct RBTreeNode
{
    K key;
    V value;
    RBTreeNode* link[2]; // kLeft, kRight; null where there is no child
    bool red;
};

// Where a tree's nodes come from by default: each is allocated on its own.
template <class Node> class HeapNodes
{
public:
    Node* Take() { return new Node(); }
    void Give(Node* node) { delete node; }
};

// `Nodes` hands out nodes (Take, whose fields the tree then sets) and takes them
// back (Give); the tree holds a copy of the one it is made with.
template <class K, class V, class Nodes = HeapNodes<RBTreeNode<K, V>>> class RBTree : public noncopyable
{
public:
    using Node = RBTreeNode<K, V>;
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;

    explicit RBTree(const Nodes& nodes = Nodes()) : mNodes(nodes) {}
    ~RBTree() override { RemoveAll(); }

    const Node* get_Root() const { return mRoot; }
    bool get_IsEmpty() const { return mRoot == nullptr; }

    // The node with `key`, or null.
    Node* Find(const K& key) const
    {
        Node* node = mRoot;
        while (node && node->key != key)
            node = node->link[node->key < key];
        return node;
    }

    // The node with the greatest key strictly below `key`, or null.
    Node* PrevSmallerThan(const K& key) const
    {
        Node* best = nullptr;
        for (Node* node = mRoot; node;)
        {
            if (node->key < key)
            {
                best = node;
                node = node->link[kRight];
            }
            else
            {
                node = node->link[kLeft];
            }
        }
        return best;
    }

    // The node with the smallest key strictly above `key`, or null.
    Node* NextGreaterThan(const K& key) const
    {
        Node* best = nullptr;
        for (Node* node = mRoot; node;)
        {
            if (key < node->key)
            {
                best = node;
                node = node->link[kLeft];
            }
            else
            {
                node = node->link[kRight];
            }
        }
        return best;
    }

    // The node with the greatest key, or null.
    Node* Last() const
    {
        Node* node = mRoot;
        while (node && node->link[kRight])
            node = node->link[kRight];
        return node;
    }

    void Insert(const K& key, const V& value)
    {
        mRoot = InsertR(mRoot, key, value, false);
        mRoot->red = false;
    }

    // Removes the node with `key`; false when there is none. The tree stays a valid
    // red-black tree either way.
    bool Remove(const K& key)
    {
        if (!mRoot)
            return false;
        Node head{};
        head.link[kRight] = mRoot;
        Node* grand = nullptr;
        Node* parent = nullptr;
        Node* node = &head;
        Node* found = nullptr;
        int dir = kRight;

        // Walk down to the in-order predecessor of `key` (or to the key itself when
        // it has no left subtree), keeping the node entered part of a 3- or 4-node.
        while (node->link[dir])
        {
            const int last = dir;
            grand = parent;
            parent = node;
            node = node->link[dir];
            dir = node->key < key ? kRight : kLeft;
            if (node->key == key)
                found = node;

            if (IsRed(node) || IsRed(node->link[dir]))
                continue;
            if (IsRed(node->link[!dir]))
            {
                parent = parent->link[last] = RotateSingle(node, dir);
                continue;
            }
            Node* sibling = parent->link[!last];
            if (!sibling)
                continue;
            if (!IsRed(sibling->link[kLeft]) && !IsRed(sibling->link[kRight]))
            {
                // Both lone 2-nodes: merge them with the parent into a 4-node.
                parent->red = false;
                sibling->red = true;
                node->red = true;
            }
            else
            {
                // Borrow from the sibling through one or two rotations.
                const int side = grand->link[kRight] == parent ? kRight : kLeft;
                if (IsRed(sibling->link[last]))
                    grand->link[side] = RotateDouble(parent, last);
                else
                    grand->link[side] = RotateSingle(parent, last);
                Node* top = grand->link[side];
                node->red = true;
                top->red = true;
                top->link[kLeft]->red = false;
                top->link[kRight]->red = false;
            }
        }

        if (found)
        {
            found->key = node->key;
            found->value = node->value;
            parent->link[parent->link[kRight] == node] = node->link[node->link[kLeft] == nullptr];
            mNodes.Give(node);
        }
        mRoot = head.link[kRight];
        if (mRoot)
            mRoot->red = false;
        return found != nullptr;
    }

    // Deletes every node.
    void RemoveAll()
    {
        RemoveAllR(mRoot);
        mRoot = nullptr;
    }

    uint32_t Count() const { return CountR(mRoot); }

    // Traversals; `visit`(node) returns false to stop the walk, and the walk then
    // returns false. Visitors may change values but not the tree's shape.
    template <class F> bool InOrder(F&& visit) const { return InOrderR(mRoot, visit); }
    template <class F> bool PreOrder(F&& visit) const { return PreOrderR(mRoot, visit); }
    template <class F> bool PostOrder(F&& visit) const { return PostOrderR(mRoot, visit); }

private:
    static bool IsRed(const Node* node) { return node && node->red; }

    // The child of `root` on side !dir becomes the top of the subtree, black, with
    // `root` as its red child on side `dir`.
    static Node* RotateSingle(Node* root, int dir)
    {
        Node* save = root->link[!dir];
        root->link[!dir] = save->link[dir];
        save->link[dir] = root;
        root->red = true;
        save->red = false;
        return save;
    }

    static Node* RotateDouble(Node* root, int dir)
    {
        root->link[!dir] = RotateSingle(root->link[!dir], !dir);
        return RotateSingle(root, dir);
    }

    // Plain rotations without colour changes, for the insertion's fix-ups.
    static Node* RotateRight(Node* h)
    {
        Node* x = h->link[kLeft];
        h->link[kLeft] = x->link[kRight];
        x->link[kRight] = h;
        return x;
    }

    static Node* RotateLeft(Node* h)
    {
        Node* x = h->link[kRight];
        h->link[kRight] = x->link[kLeft];
        x->link[kLeft] = h;
        return x;
    }

    // `isRight`: `h` is the right child of its parent.
    Node* InsertR(Node* h, const K& key, const V& value, bool isRight)
    {
        if (!h)
        {
            Node* node = mNodes.Take();
            *node = Node{key, value, {nullptr, nullptr}, true};
            return node;
        }
        if (IsRed(h->link[kLeft]) && IsRed(h->link[kRight]))
        {
            h->red = true;
            h->link[kLeft]->red = false;
            h->link[kRight]->red = false;
        }
        if (key < h->key)
        {
            h->link[kLeft] = InsertR(h->link[kLeft], key, value, false);
            if (IsRed(h) && IsRed(h->link[kLeft]) && isRight)
                h = RotateRight(h);
            if (IsRed(h->link[kLeft]) && IsRed(h->link[kLeft]->link[kLeft]))
            {
                h = RotateRight(h);
                h->red = false;
                h->link[kRight]->red = true;
            }
        }
        else
        {
            h->link[kRight] = InsertR(h->link[kRight], key, value, true);
            if (IsRed(h) && IsRed(h->link[kRight]) && !isRight)
                h = RotateLeft(h);
            if (IsRed(h->link[kRight]) && IsRed(h->link[kRight]->link[kRight]))
            {
                h = RotateLeft(h);
                h->red = false;
                h->link[kLeft]->red = true;
            }
        }
        return h;
    }

    void RemoveAllR(Node* node)
    {
        if (!node)
            return;
        RemoveAllR(node->link[kLeft]);
        RemoveAllR(node->link[kRight]);
        mNodes.Give(node);
    }

    static uint32_t CountR(const Node* node)
    {
        return node ? 1 + CountR(node->link[kLeft]) + CountR(node->link[kRight]) : 0;
    }

    template <class F> static bool InOrderR(Node* node, F& visit)
    {
        return !node || (InOrderR(node->link[kLeft], visit) && visit(*node) && InOrderR(node->link[kRight], visit));
    }

    template <class F> static bool PreOrderR(Node* node, F& visit)
    {
        return !node || (visit(*node) && PreOrderR(node->link[kLeft], visit) && PreOrderR(node->link[kRight], visit));
    }

    template <class F> static bool PostOrderR(Node* node, F& visit)
    {
        return !node || (PostOrderR(node->link[kLeft], visit) && PostOrderR(node->link[kRight], visit) && visit(*node));
    }

    Nodes mNodes;
    Node* mRoot = nullptr;
};

} // namespace qmx
