/*
 * Tests the public dictionary made by createDictionary, and a DictionaryTranslator built directly
 * over a failing store. The tests cover argument checks and their public codes, the byte order of
 * handed-out entries, one new reference per getter, and store failures turned into public codes. A
 * last test checks the in-memory adapter's not-found result. The helpers wrap each handed-out
 * object in a RefPtr, so the test's reference goes back when the helper returns.
 */
#include "endpoint/sdk/api/types/DictionaryTranslator.h"

#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <string>
#include <vector>

#include "endpoint/sdk/api/types/Collection.h"
#include "endpoint/sdk/api/types/DictionaryAdapter.h"
#include "endpoint/sdk/api/types/EntryTranslator.h"

namespace endpoint::sdk::api::types {
namespace {

using vantor::types::ICollection;
using vantor::types::IDictionary;
using vantor::types::IEntry;
using vantor::types::IString;
using vantor::types::RefPtr;

// The RefPtr takes over the one reference createDictionary holds for the caller, so the dictionary
// goes when the last copy of the returned pointer is gone.
RefPtr<IDictionary> newDictionary() {
    RefPtr<IDictionary> dictionary;
    EXPECT_EQ(createDictionary(dictionary.ref()), 2000u);
    return dictionary;
}

// Adopts the reference a getter handed out, so the string is released after its characters have
// been copied into the returned std::string.
std::string text(IString* string) {
    RefPtr<IString> owned;
    owned.ref() = string;
    return owned->c_str();
}

// Every entry as "name=value", in the order the dictionary hands them out.
std::vector<std::string> entriesOf(const IDictionary& dictionary) {
    RefPtr<ICollection<IEntry>> entries;
    EXPECT_EQ(dictionary.getEntries(entries.ref()), 2000u);
    std::vector<std::string> pairs;
    // Items are indexed from 0 to count() - 1; an empty dictionary gives an empty vector.
    for (size_t i = 0; i < entries->count(); ++i) {
        RefPtr<IEntry> entry;
        EXPECT_EQ(entries->getItem(i, entry.ref()), 2000u);
        // The getters leave their references in these raw pointers; text() then adopts and
        // releases them.
        IString* name = nullptr;
        IString* value = nullptr;
        EXPECT_EQ(entry->getName(name), 2000u);
        EXPECT_EQ(entry->getValue(value), 2000u);
        pairs.push_back(text(name) + "=" + text(value));
    }
    return pairs;
}

// Each case starts with the entry pointer aimed at a stack object, so the test can see whether a
// failing call writes null (getEntry) or leaves the pointer alone (set and remove, which have no
// out-parameter).
TEST(DictionaryTranslator, ChecksNamesAndValues) {
    RefPtr<IDictionary> dictionary = newDictionary();
    ASSERT_EQ(dictionary->set("known", "1"), 2000u);
    // Serves only as a recognisable non-null address for the out-parameter.
    EntryTranslator stale("stale", "stale");

    const struct {
        const char* name;
        // Captureless lambdas convert to this function pointer; the cases for set and remove
        // ignore the IEntry*& argument.
        vantor::RCode (*call)(IDictionary&, IEntry*&);
        vantor::RCode code;
        bool clearsEntry;
    } cases[] = {
        {"set with a null name", [](IDictionary& d, IEntry*&) { return d.set(nullptr, "v"); }, 2005, false},
        {"set with a null value", [](IDictionary& d, IEntry*&) { return d.set("n", nullptr); }, 2005, false},
        {"remove with a null name", [](IDictionary& d, IEntry*&) { return d.remove(nullptr); }, 2005, false},
        {"remove of an absent name", [](IDictionary& d, IEntry*&) { return d.remove("absent"); }, 2008,
         false},
        {"remove in another case", [](IDictionary& d, IEntry*&) { return d.remove("KNOWN"); }, 2008, false},
        {"getEntry with a null name", [](IDictionary& d, IEntry*& e) { return d.getEntry(nullptr, e); }, 2005,
         true},
        {"getEntry of an absent name", [](IDictionary& d, IEntry*& e) { return d.getEntry("absent", e); },
         2008, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IEntry* entry = &stale;
        // The expected codes are 2005 for a null argument and 2008 for an absent name; the "KNOWN"
        // case shows that names are matched with their case kept.
        EXPECT_EQ(c.call(*dictionary.get(), entry), c.code);
        EXPECT_EQ(entry, c.clearsEntry ? nullptr : &stale);
    }
    // No failing call changed the store: only the entry set before the cases is left.
    EXPECT_EQ(entriesOf(*dictionary.get()), std::vector<std::string>{"known=1"});
}

// Entries sort by the bytes of their names: "A" (0x41) comes before "a" (0x61), "a" before its
// extension "ab", and the name starting with byte 0xC3 after every ASCII name.
TEST(DictionaryTranslator, KeepsEntriesInByteOrderOfTheirNames) {
    RefPtr<IDictionary> dictionary = newDictionary();
    EXPECT_EQ(entriesOf(*dictionary.get()), std::vector<std::string>{});

    for (const char* name : {"a", "ab", "B", "A", "\xc3\xa9", "b"}) {
        ASSERT_EQ(dictionary->set(name, "old"), 2000u);
    }
    // Setting an existing name replaces its value and adds no second entry.
    ASSERT_EQ(dictionary->set("a", "new"), 2000u);
    // An empty value is kept, and shows as "b=".
    ASSERT_EQ(dictionary->set("b", ""), 2000u);
    // Removing "B" leaves "b", since names differ by case.
    ASSERT_EQ(dictionary->remove("B"), 2000u);
    EXPECT_EQ(entriesOf(*dictionary.get()),
              (std::vector<std::string>{"A=old", "a=new", "ab=old", "b=", "\xc3\xa9=old"}));
}

// Uses raw pointers so each release can be checked to return 0, which shows each handed-out object
// held exactly the caller's one reference.
TEST(DictionaryTranslator, HandsOutOneReferencePerGetter) {
    IDictionary* dictionary = nullptr;
    ASSERT_EQ(createDictionary(dictionary), 2000u);
    ASSERT_EQ(dictionary->set("name", "value"), 2000u);

    IEntry* entry = nullptr;
    ASSERT_EQ(dictionary->getEntry("name", entry), 2000u);
    IString* first = nullptr;
    IString* second = nullptr;
    ASSERT_EQ(entry->getName(first), 2000u);
    ASSERT_EQ(entry->getName(second), 2000u);
    // Each getName call makes a string object of its own.
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->c_str(), "name");
    EXPECT_EQ(first->length(), 4u);
    EXPECT_FALSE(first->isEmpty());
    EXPECT_EQ(first->release(), 0u);
    EXPECT_EQ(second->release(), 0u);

    IString* value = nullptr;
    ASSERT_EQ(entry->getValue(value), 2000u);
    EXPECT_STREQ(value->c_str(), "value");
    EXPECT_EQ(value->release(), 0u);
    EXPECT_EQ(entry->release(), 0u);

    // Entries are copies: a later change leaves a handed-out entry as it was.
    ASSERT_EQ(dictionary->getEntry("name", entry), 2000u);
    ASSERT_EQ(dictionary->set("name", "changed"), 2000u);
    EXPECT_EQ(entry->getValue(value), 2000u);
    EXPECT_EQ(text(value), "value");
    EXPECT_EQ(entry->release(), 0u);

    EXPECT_EQ(dictionary->release(), 0u);
}

// A store whose every operation fails with an internal thread error.
class FailingAdapter : public IDictionaryAdapter {
public:
    // Each call returns this thread-layer code; the test below expects 2101 for it at the public
    // boundary.
    QDResult set(const std::string&, const std::string&) override { return QDThreadError::eNotRunning; }
    QDResult remove(const std::string&) override { return QDThreadError::eNotRunning; }
    QDResult get(const std::string&, std::string&) const override { return QDThreadError::eNotRunning; }
    QDResult getAll(Entries&) const override { return QDThreadError::eNotRunning; }
};

TEST(DictionaryTranslator, AnswersTheStoresFailuresAsPublicCodes) {
    // Built directly rather than through createDictionary so the store can be swapped; it lives on
    // the stack with count 0.
    DictionaryTranslator dictionary(std::make_shared<FailingAdapter>());
    EXPECT_EQ(dictionary.set("n", "v"), 2101u);
    EXPECT_EQ(dictionary.remove("n"), 2101u);

    EntryTranslator stale("stale", "stale");
    IEntry* entry = &stale;
    EXPECT_EQ(dictionary.getEntry("n", entry), 2101u);
    EXPECT_EQ(entry, nullptr);

    // A start value that is not null, to show that a failing getEntries writes null.
    Collection<IEntry> staleEntries(0);
    ICollection<IEntry>* entries = &staleEntries;
    EXPECT_EQ(dictionary.getEntries(entries), 2101u);
    EXPECT_EQ(entries, nullptr);
}

TEST(DictionaryAdapter, ReportsAMissingName) {
    DictionaryAdapter adapter;
    std::string value = "unchanged";
    for (const QDResult& result : {adapter.remove("x"), adapter.get("x", value)}) {
        EXPECT_EQ(result.getCode(), QDError::eNotFound);
        // Only the prefix is checked, since the message goes on after "at ".
        EXPECT_EQ(std::string(result.getText()).rfind("No entry found for name at ", 0), 0u)
            << result.getText();
    }
    // A failed get leaves the caller's value as it was.
    EXPECT_EQ(value, "unchanged");
}

}  // namespace
}  // namespace endpoint::sdk::api::types
