// Long random workloads on the five index kinds in volumes of both byte orders with a
// small page cache: adds and deletes that split and join pages, checked after every
// step against a model of the pairs and the index's own diagnosis, with the index
// reopened in the middle; adds at the ends of pages, each looked up at once; and the
// stored bytes such a fixed workload leaves.
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/Value_string.h"
#include "base/values/ValueFactory.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexFactory.h"
#include "engine/index/xIndexError.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace test
{
namespace
{

constexpr uint32_t kAll = 0xFFFFFFFF;

struct KindCase
{
    uint32_t kind;
    const char* name;
    bool unique;
    int32_t keys; // keys are drawn from 0 .. keys - 1
};

const KindCase kKinds[] = {
    {kIndexKind_Byte, "byte", false, 40},
    {kIndexKind_Unique, "unique", true, 40000},
    {kIndexKind_NotUnique, "not unique", false, 300},
    {kIndexKind_String, "string", false, 600},
    {kIndexKind_UniqueString, "unique string", true, 20000},
};

class IndexWorkload : public VolumeFixture
{
protected:
    // The model: the RecIDs of every stored key, and every pair for picking deletes.
    struct Model
    {
        std::map<int32_t, std::set<uint32_t>> ids;
        std::vector<std::pair<int32_t, uint32_t>> pairs;
    };

    smart_ptr<I_Value> BaseValue(const KindCase& c)
    {
        switch (c.kind)
        {
        case kIndexKind_Byte:
            return smart_ptr<I_Value>(CreateValueByte());
        case kIndexKind_Unique:
        case kIndexKind_NotUnique:
            return smart_ptr<I_Value>(CreateValueLong());
        default:
            return smart_ptr<I_Value>(new Value_string(24, smart_ptr<I_Localizable>(localizable.get())));
        }
    }

    // Texts of 24 characters whose order is the order of the keys; keys that are 0
    // modulo 7 share a long prefix with their neighbours, so that entries differ late.
    smart_ptr<const I_Value> ValueOf(const KindCase& c, int32_t key)
    {
        smart_ptr<I_Value> value = BaseValue(c);
        switch (c.kind)
        {
        case kIndexKind_Byte:
            value->put_Byte(static_cast<uint8_t>(key * 6));
            break;
        case kIndexKind_Unique:
        case kIndexKind_NotUnique:
            value->put_Long(key * 3 - 50000);
            break;
        default:
        {
            std::u16string text = u"t" + std::u16string(key % 7 == 0 ? 16 : 2, u'm');
            const std::string digits = std::to_string(100000 + key);
            text.append(digits.begin(), digits.end());
            value->put_String(text.data(), text.data() + text.size());
            break;
        }
        }
        return smart_ptr<const I_Value>(value.get());
    }

    smart_ptr<I_Index> MakeIndex(const KindCase& c, const smart_ptr<I_File>& file)
    {
        return CreateIndex(c.kind, BaseValue(c), file, String("workload"), nullptr, nullptr);
    }

    static std::vector<uint32_t> Sorted(std::vector<uint32_t> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    void ExpectKey(const KindCase& c, I_Index& index, const Model& model, int32_t key)
    {
        const auto it = model.ids.find(key);
        const std::vector<uint32_t> expected =
            it == model.ids.end() ? std::vector<uint32_t>() : std::vector<uint32_t>(it->second.begin(), it->second.end());
        uint32_t count = 0;
        EXPECT_EQ(!expected.empty(), index.ValueExists(ValueOf(c, key), &count)) << "key " << key;
        EXPECT_EQ(expected, Sorted(IdsOf(index.FindAsArraySet(ValueOf(c, key), kAll)))) << "key " << key;
    }

    // Adds and deletes from one seed: the first third mostly adds, the second mostly
    // deletes (joining pages), the last adds again; the index is reopened at each
    // third and flushed every 97 steps. `check` makes the per-step checks.
    void Run(const KindCase& c, I_Volume& volume, uint64_t name, uint32_t steps, bool check)
    {
        smart_ptr<I_File> file = volume.MakeEmbeddedFile(name);
        smart_ptr<I_Index> index = MakeIndex(c, file);
        index->Create();
        Model model;
        std::mt19937 random(1234 + c.kind);
        uint32_t nextID = 1;
        for (uint32_t step = 0; step < steps && !(check && HasFailure()); ++step)
        {
            const uint32_t phase = step * 3 / steps;
            if (step == steps / 3 || step == 2 * steps / 3)
            {
                index->Close();
                index = MakeIndex(c, file);
                index->Open();
            }
            else if (step % 97 == 96)
            {
                index->Flush();
            }
            const uint32_t addShare = phase == 1 ? 25 : 75;
            int32_t key;
            if (model.pairs.empty() || random() % 100 < addShare)
            {
                // A quarter of the non-unique adds go to one key, so that its RecIDs
                // fill pages of their own.
                key = !c.unique && random() % 4 == 0 ? c.keys / 3 : static_cast<int32_t>(random() % c.keys);
                if (c.unique && model.ids.count(key))
                    continue;
                const uint32_t id = nextID++;
                index->AddPair(ValueOf(c, key), id);
                model.ids[key].insert(id);
                model.pairs.emplace_back(key, id);
            }
            else
            {
                const size_t at = random() % model.pairs.size();
                const std::pair<int32_t, uint32_t> pair = model.pairs[at];
                model.pairs[at] = model.pairs.back();
                model.pairs.pop_back();
                key = pair.first;
                index->DeletePair(ValueOf(c, key), pair.second);
                std::set<uint32_t>& ids = model.ids[key];
                ids.erase(pair.second);
                if (ids.empty())
                    model.ids.erase(key);
            }
            if (!check)
                continue;
            ExpectKey(c, *index, model, key);
            ExpectKey(c, *index, model, static_cast<int32_t>(random() % c.keys));
            EXPECT_EQ(model.pairs.size(), index->get_RecordCount());
            if (step % 16 == 0)
            {
                EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High)) << "step " << step;
            }
        }
        if (check)
        {
            EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
            for (int32_t key = 0; key < c.keys && !HasFailure(); ++key)
                ExpectKey(c, *index, model, key);
        }
        index->Close();
    }

    void Add(const KindCase& c, I_Index& index, Model& model, int32_t key, uint32_t id)
    {
        index.AddPair(ValueOf(c, key), id);
        model.ids[key].insert(id);
        model.pairs.emplace_back(key, id);
    }

    void Delete(const KindCase& c, I_Index& index, Model& model, int32_t key, uint32_t id)
    {
        index.DeletePair(ValueOf(c, key), id);
        std::set<uint32_t>& ids = model.ids[key];
        ids.erase(id);
        if (ids.empty())
            model.ids.erase(key);
        model.pairs.erase(std::find(model.pairs.begin(), model.pairs.end(), std::make_pair(key, id)));
    }

    // The pair just added, the absent key above it and the next stored key; a unique
    // kind refuses the key a second time.
    void ExpectAround(const KindCase& c, I_Index& index, const Model& model, int32_t key, uint32_t otherID)
    {
        for (int32_t near : {key, key + 1, key + 3})
            ExpectKey(c, index, model, near);
        if (c.unique)
        {
            EXPECT_EQ(uint32_t(kErrIndexUniqueViolation), ErrorOf([&] { index.AddPair(ValueOf(c, key), otherID); }).code)
                << "key " << key;
            EXPECT_EQ(model.pairs.size(), index.get_RecordCount());
        }
    }

    // FNV-1a of the stored bytes of the file.
    static uint64_t Hash(const std::string& bytes)
    {
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char byte : bytes)
            hash = (hash ^ byte) * 1099511628211ull;
        return hash;
    }

    smart_ptr<TestLocalizable> localizable{new TestLocalizable};
};

TEST_F(IndexWorkload, LookupsMatchAModelThroughSplitsJoinsAndReopening)
{
    for (const KindCase& c : kKinds)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            const std::string path = PathOf(bigEndian ? "big" : "little");
            smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, bigEndian);
            Run(c, *volume, EmbName(4, c.kind), c.unique ? 6000 : 4500, true);
            volume->Close();
        }
    }
}

// The keys 8, 12, 16 ... are stored in a shuffled order (pages split in halves and
// keep room), then each key + 1 is added right after its stored neighbour, which
// makes it the last value of every page that the neighbour ended, then keys below
// every other become first values, page ends are deleted and added again, and the
// non-unique kinds grow a run of big pages at its end. Each
// value is looked up right after the add that wrote its page, while the index still
// stands on that page: its page search then goes by what the add left of the page's
// bounds, and a bound that the add did not bring up to date sends it to another page.
TEST_F(IndexWorkload, LookUpsRightAfterAddsAtPageEndsFindTheValue)
{
    struct Case
    {
        KindCase kind;
        int32_t stored;  // keys stored first
        uint32_t copies; // RecIDs of each
    };
    const Case cases[] = {
        {kKinds[0], 8, 300}, {kKinds[1], 1200, 1}, {kKinds[2], 1000, 1}, {kKinds[3], 400, 1}, {kKinds[4], 400, 1},
    };
    for (const Case& test : cases)
    {
        const KindCase& c = test.kind;
        SCOPED_TRACE(c.name);
        smart_ptr<I_Volume> volume = NewVolume(PathOf("ends"), 0x8000, false);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(5, c.kind));
        smart_ptr<I_Index> index = MakeIndex(c, file);
        index->Create();
        const auto reopen = [&] {
            index->Close();
            index = MakeIndex(c, file);
            index->Open();
        };
        Model model;
        uint32_t nextID = 1;
        std::vector<std::pair<int32_t, uint32_t>> first;
        for (int32_t i = 0; i < test.stored; ++i)
            for (uint32_t copy = 0; copy < test.copies; ++copy)
                first.emplace_back(8 + 4 * i, nextID++);
        std::shuffle(first.begin(), first.end(), std::mt19937(99));
        for (const std::pair<int32_t, uint32_t>& pair : first)
            Add(c, *index, model, pair.first, pair.second);
        const uint32_t refusedID = 0x7FFFFFF0;

        for (int32_t i = 0; i < test.stored && !HasFailure(); ++i)
        {
            const int32_t key = 8 + 4 * i + 1;
            Add(c, *index, model, key, nextID++);
            ExpectAround(c, *index, model, key, refusedID);
        }
        reopen();
        for (int32_t key = 7; key >= 0 && !HasFailure(); --key)
        {
            Add(c, *index, model, key, nextID++);
            ExpectAround(c, *index, model, key, refusedID);
        }
        for (int32_t i = 0; i < test.stored && !HasFailure(); i += 3)
        {
            const int32_t key = 8 + 4 * i + 1;
            Delete(c, *index, model, key, *model.ids[key].begin());
            ExpectKey(c, *index, model, key);
            ExpectKey(c, *index, model, key - 1);
            Add(c, *index, model, key, nextID++);
            ExpectAround(c, *index, model, key, refusedID);
        }
        if (!c.unique)
        {
            // RecIDs above all others of one value go to the last page of its run of
            // big pages, and every third pair is deleted again at once.
            const int32_t run = 8 + 4 * (test.stored / 2);
            for (uint32_t j = 0; j < 2000 && !HasFailure(); ++j)
            {
                const uint32_t id = nextID++;
                Add(c, *index, model, run, id);
                if (j % 3 == 2)
                    Delete(c, *index, model, run, id);
            }
            ExpectKey(c, *index, model, run);
        }
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        for (int32_t key = 0; key < 8 + 4 * test.stored && !HasFailure(); ++key)
            ExpectKey(c, *index, model, key);
        index->Close();
        volume->Close();
    }
}

// The stored bytes of each kind after a fixed workload, as they have always been.
TEST_F(IndexWorkload, AFixedWorkloadLeavesTheSameStoredBytes)
{
    // {little-endian, big-endian} for each kind of kKinds.
    const uint64_t expected[][2] = {
        {11430613879645410861ull, 12445306268419236137ull},
        {14323705334509208298ull, 5829070860150433360ull},
        {11024362087429642374ull, 4091323350312823280ull},
        {12685732927865643205ull, 7240767003634692297ull},
        {10524894000068802816ull, 8633549475371127124ull},
    };
    for (size_t k = 0; k < sizeof(kKinds) / sizeof(kKinds[0]); ++k)
    {
        for (bool bigEndian : {false, true})
        {
            const KindCase& c = kKinds[k];
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            const std::string path = PathOf(bigEndian ? "big" : "little");
            smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, bigEndian);
            Run(c, *volume, EmbName(4, c.kind), 20000, false);
            EXPECT_EQ(expected[k][bigEndian], Hash(ReadStored(volume, EmbName(4, c.kind))));
            volume->Close();
        }
    }
}

} // namespace
} // namespace test
} // namespace qmx
