/*
 * Tests the address set's records, editors, validity check, ordering and joins against expected
 * bytes and expected set states. Records are built by serializing into a QDMemBlock and are
 * compared as hex through the RecordHex helpers. Parse cases start from previousSet, so the
 * described result shows which lists each parse replaced and which stayed. describe prints a set
 * in the fixed text form that the expected strings follow, and each table loop uses SCOPED_TRACE
 * to name the failing case.
 */
#include "comm/io/ffo/CFFOAddressSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comm/io/ffo/testing/RecordHex.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace comm::io::ffo {
namespace {

using testing::bytesFromHex;
using testing::hexOf;
using Texts = std::vector<std::string>;

// Builds QDStrings from std::strings so that cases can be written as brace lists.
TStringList listOf(const Texts& texts) {
    TStringList list;
    for (const std::string& text : texts) {
        list.emplace_back(text.c_str());
    }
    return list;
}

// Converts back to std::string so that gtest can compare and print the names.
Texts textsOf(const TStringList& list) {
    Texts texts;
    for (const QDString& text : list) {
        texts.emplace_back(text.c_str());
    }
    return texts;
}

// Each item is quoted, so an empty string shows as '' and stays distinct from an empty list, which
// shows as ().
std::string describe(const char* label, const TStringList& list) {
    std::string text = std::string(label) + "(";
    for (size_t i = 0; i < list.size(); ++i) {
        text += (i > 0 ? ",'" : "'") + std::string(list[i].c_str()) + "'";
    }
    return text + ")";
}

// "isps('a','') names() ips('1.2.3.4') ports(80,443)"
std::string describe(const CFFOAddressSet& set) {
    std::string ports;
    for (size_t i = 0; i < set.ports.size(); ++i) {
        ports += (i > 0 ? "," : "") + std::to_string(set.ports[i]);
    }
    return describe("isps", set.isps) + " " + describe("names", set.names) + " " + describe("ips", set.ips) +
           " ports(" + ports + ")";
}

// Each list is assigned directly, not through add, so cases can build sets whose lists have
// unequal lengths.
CFFOAddressSet setOf(const Texts& isps, const Texts& names, const Texts& ips, const TPortList& ports) {
    CFFOAddressSet set;
    set.isps = listOf(isps);
    set.names = listOf(names);
    set.ips = listOf(ips);
    set.ports = ports;
    return set;
}

// The one-address set: isps one empty string, names "a", ips one empty string, port 443.
CFFOAddressSet oneAddressSet() {
    return setOf({""}, {"a"}, {""}, {443});
}

// A set that already holds every list, so a case shows which lists its parse replaced.
CFFOAddressSet previousSet() {
    return setOf({"old"}, {"old"}, {"old"}, {1});
}

std::vector<uint8_t> recordOf(const CFFOAddressSet& set, bool withNames) {
    QDMemBlock block;
    QDMemWriter writer(block);
    // The write must answer 2000, and the record is the bytes from the block's start up to the
    // writer's final position.
    EXPECT_EQ(withNames ? set.serialize(writer) : set.serializeWithoutNames(writer), 2000u);
    // When nothing was written, the block's data is never read.
    if (writer.getAbsolutePosition() == 0) {
        return {};
    }
    return std::vector<uint8_t>(block.getData(), block.getData() + writer.getAbsolutePosition());
}

QDResultCode parseHex(CFFOAddressSet& set, const std::string& hex, bool withNames) {
    const std::vector<uint8_t> bytes = bytesFromHex(hex);
    // The block wraps the decoded bytes, and the reader starts at their beginning.
    const QDMemBlock block(bytes.data(), bytes.size());
    QDMemReader reader(block);
    return withNames ? set.parse(reader) : set.parseWithoutNames(reader);
}

TEST(CFFOAddressSet, BothRecordFormsWriteTheListsInRecordOrder) {
    struct Case {
        const char* name;
        CFFOAddressSet set;
        bool withNames;
        const char* hex;
    };
    // Each expected length follows from the format. Four zero counts take 4×4 = 16 bytes. One
    // address takes 36 bytes: isps 4+4+1 = 9, ips 9, names 4+4+2 = 10 for "a", and ports 4+4 = 8.
    // Without names it takes 26 bytes.
    const Case cases[] = {
        {"four empty lists, 16 bytes", CFFOAddressSet(), true, "00000000 00000000 00000000 00000000"},
        {"one address, 36 bytes", oneAddressSet(), true,
         "00000001 00000001 00  00000001 00000001 00  00000001 00000002 6100  00000001 000001BB"},
        {"one address without names", oneAddressSet(), false,
         "00000001 00000001 00  00000001 00000001 00  00000001 000001BB"},
        {"ports as signed values", setOf({}, {}, {"10.0.0.1"}, {80, -1}), false,
         "00000000  00000001 00000009 31302E302E302E3100  00000002 00000050 FFFFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing as hex text makes a mismatch print readable bytes.
        EXPECT_EQ(hexOf(recordOf(c.set, c.withNames)), hexOf(bytesFromHex(c.hex)));
    }
}

TEST(CFFOAddressSet, AWholeRecordReadsBackIntoAnEqualSet) {
    for (const CFFOAddressSet& written : {CFFOAddressSet(), oneAddressSet(),
                                          setOf({"x", "y"}, {"h1", ""}, {"1.2.3.4", "::1"}, {443, 8443})}) {
        // Each record is read into previousSet, so equality proves that every old list was
        // replaced.
        const std::vector<uint8_t> record = recordOf(written, true);
        CFFOAddressSet read = previousSet();
        const QDMemBlock block(record.data(), record.size());
        QDMemReader reader(block);

        ASSERT_EQ(read.parse(reader), 2000u);

        // Nothing left over shows that the parse consumed exactly the written record.
        EXPECT_EQ(reader.getAvailable(), 0u);
        EXPECT_TRUE(read == written);
    }
}

TEST(CFFOAddressSet, AParseKeepsWhatItReadAndStopsAtTheFirstShortField) {
    struct Case {
        const char* name;
        bool withNames;
        const char* hex;
        QDResultCode code;
        const char* after;  // the set as described by describe()
    };
    // For "the last port lacks a byte": three zero counts empty isps, ips and names. The port
    // count is 2, 443 is read whole, and the three remaining bytes cannot form a port. So ports
    // keeps 443 and the code is 2014.
    const Case cases[] = {
        {"counts of 0 and strings counted 0", true, "00000001 00000000  00000000  00000000  00000000", 2000,
         "isps('') names() ips() ports()"},
        {"a zero inside a string ends its text, not its bytes", true,
         "00000001 00000003 610062  00000000  00000000  00000000", 2000, "isps('a') names() ips() ports()"},
        {"the last port lacks a byte", true, "00000000  00000000  00000000  00000002 000001BB 000001", 2014,
         "isps() names() ips() ports(443)"},
        {"a cut inside ips keeps the ips read and names as they were", true,
         "00000001 00000001 00  00000002 00000002 6100 00000002 62", 2014,
         "isps('') names('old') ips('a') ports(1)"},
        {"a string count beyond the data", true, "00000001 7FFFFFFF 00", 2014,
         "isps() names('old') ips('old') ports(1)"},
        {"an isps count of all ones ends at the data's end", true, "FFFFFFFF 00000000 00000001 00", 2014,
         "isps('','') names('old') ips('old') ports(1)"},
        {"a port count of all ones ends at the data's end", true,
         "00000000  00000000  00000000  FFFFFFFF 00000050", 2014, "isps() names() ips() ports(80)"},
        {"no bytes at all", true, "", 2014, "isps() names('old') ips('old') ports(1)"},
        {"without names, two ips keep the names present and add empty ones", false,
         "00000000  00000002 00000002 6100 00000002 6200  00000001 00000050", 2000,
         "isps() names('old','') ips('a','b') ports(80)"},
        {"without names, no ips drop every name", false, "00000000  00000000  00000000", 2000,
         "isps() names() ips() ports()"},
        {"without names, a failure leaves names as they were", false, "00000000  00000002 00000000", 2014,
         "isps() names('old') ips('') ports(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh previousSet, so one case's leftovers cannot reach the next.
        CFFOAddressSet set = previousSet();

        EXPECT_EQ(parseHex(set, c.hex, c.withNames), c.code);

        EXPECT_EQ(describe(set), c.after);
    }
}

TEST(CFFOAddressSet, AFreshSetReadWithoutNamesGetsOneEmptyNamePerIp) {
    CFFOAddressSet set;

    // A default set has no names, so the resize appends one empty name for each of the two ips.
    ASSERT_EQ(parseHex(set, "00000000 00000002 00000002 6100 00000002 6200 00000000", false), 2000u);

    EXPECT_EQ(textsOf(set.names), (Texts{"", ""}));
}

TEST(CFFOAddressSet, FailedWritesPassTheWritersCodeUpAndTheTwinsWrapItWithoutText) {
    const CFFOAddressSet set = oneAddressSet();
    // A writer without a block fails at its first write, the isps count, with 2007.
    QDMemWriter unbacked;
    EXPECT_EQ(set.serialize(unbacked), 2007u);
    EXPECT_EQ(set.serializeWithoutNames(unbacked), 2007u);
    // The Result twins carry the same code, and their text stays empty.
    for (const QDResult& result :
         {set.serializeResult(unbacked), set.serializeWithoutNamesResult(unbacked)}) {
        EXPECT_EQ(result.getCode(), 2007u);
        EXPECT_TRUE(result.isTextEmpty()) << result.getText();
    }

    // Room for the isps list, not for the ips count.
    QDMemBlock block;
    // The limit is 12 bytes. The isps list takes 9 (a count of 4 bytes, a string count of 4 and
    // one zero byte), and the 4-byte ips count would end at 13. So serialize stops at position 9
    // with 2014.
    QDMemWriter bounded(block, 0, 12);
    EXPECT_EQ(set.serialize(bounded), 2014u);
    EXPECT_EQ(bounded.getAbsolutePosition(), 9u);

    CFFOAddressSet read;
    const QDMemBlock empty;
    // An empty block gives an empty reader, so both parses fail at their first count with 2014.
    QDMemReader reader(empty);
    for (const QDResult& result : {read.parseResult(reader), read.parseWithoutNamesResult(reader)}) {
        EXPECT_EQ(result.getCode(), 2014u);
        EXPECT_TRUE(result.isTextEmpty()) << result.getText();
    }
}

TEST(CFFOAddressSet, TheEditorsFillTheParallelListsAndAssignAddressesLeavesThePorts) {
    CFFOAddressSet set;
    // add fills all three lists. addIpAndIsp gives the second address an empty name, keeping names
    // as long as ips.
    set.add("1.2.3.4", "host", "isp1");
    set.addIpAndIsp("5.6.7.8", "isp2");
    set.ports = {443};
    EXPECT_TRUE(set == setOf({"isp1", "isp2"}, {"host", ""}, {"1.2.3.4", "5.6.7.8"}, {443}));

    CFFOAddressSet other = setOf({}, {}, {}, {80});
    // The ports keep 80, because only the three address lists are copied from set.
    other.assignAddresses(set);
    EXPECT_TRUE(other == setOf({"isp1", "isp2"}, {"host", ""}, {"1.2.3.4", "5.6.7.8"}, {80}));
    // Assigning from the set itself leaves it unchanged.
    other.assignAddresses(other);
    EXPECT_TRUE(other == setOf({"isp1", "isp2"}, {"host", ""}, {"1.2.3.4", "5.6.7.8"}, {80}));

    // clear empties ports as well, leaving a set equal to a default one.
    other.clear();
    EXPECT_TRUE(other == CFFOAddressSet());
}

TEST(CFFOAddressSet, IsValidNeedsIpsPortsFittingNamesAndOnRequestFittingIsps) {
    struct Case {
        const char* name;
        CFFOAddressSet set;
        bool withoutIsps;
        bool withIsps;
    };
    // "isps longer than ips" passes without requireIsps and fails with it, since 2 isps != 1 ip.
    const Case cases[] = {
        {"four empty lists", CFFOAddressSet(), false, false},
        {"one ip, one port, no names, no isps", setOf({}, {}, {"1.2.3.4"}, {443}), true, false},
        {"one address with isp", setOf({"i"}, {"n"}, {"1.2.3.4"}, {443}), true, true},
        {"no ports", setOf({"i"}, {}, {"1.2.3.4"}, {}), false, false},
        {"no ips", setOf({}, {}, {}, {443}), false, false},
        {"names shorter than ips", setOf({"i", "j"}, {"n"}, {"1.2.3.4", "5.6.7.8"}, {443}), false, false},
        {"isps longer than ips", setOf({"i", "j"}, {}, {"1.2.3.4"}, {443}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.set.isValid(false), c.withoutIsps);
        EXPECT_EQ(c.set.isValid(true), c.withIsps);
    }
}

TEST(CFFOAddressSet, OrderingComparesIspsNamesIpsThenPortsElementByElement) {
    // Each case's first set is less than its second, unless they are marked equal.
    struct Case {
        const char* name;
        CFFOAddressSet lesser;
        CFFOAddressSet greater;
        bool equal;
    };
    // Each case is checked both ways: lesser < greater unless the sets are equal, never greater <
    // lesser, and == the same from either side. Texts order by their bytes, not by letters.
    const Case cases[] = {
        {"isps decide whatever names and ips say", setOf({"a"}, {"z"}, {"9"}, {9}),
         setOf({"b"}, {"a"}, {"1"}, {1}), false},
        {"names decide after equal isps", setOf({"i"}, {"a"}, {"9"}, {9}), setOf({"i"}, {"b"}, {"1"}, {1}),
         false},
        {"ips decide after equal names", setOf({}, {}, {"1.2.3.4"}, {9}), setOf({}, {}, {"1.2.3.5"}, {1}),
         false},
        {"ports decide last, as signed values", setOf({}, {}, {"1"}, {-1}), setOf({}, {}, {"1"}, {1}), false},
        {"a prefix is less", setOf({"a"}, {}, {}, {}), setOf({"a", ""}, {}, {}, {}), false},
        {"a port prefix is less", setOf({}, {}, {}, {80}), setOf({}, {}, {}, {80, 0}), false},
        {"the empty text is less than any other", setOf({}, {""}, {}, {}), setOf({}, {"a"}, {}, {}), false},
        {"texts compare as bytes", setOf({"Z"}, {}, {}, {}), setOf({"\xC3\xA9"}, {}, {}, {}), false},
        {"equal sets", oneAddressSet(), oneAddressSet(), true},
        {"empty sets", CFFOAddressSet(), CFFOAddressSet(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lesser < c.greater, !c.equal);
        EXPECT_FALSE(c.greater < c.lesser);
        EXPECT_EQ(c.lesser == c.greater, c.equal);
        EXPECT_EQ(c.greater == c.lesser, c.equal);
    }
}

TEST(CFFOAddressSet, JoinsPutTheSeparatorOnlyBetweenItems) {
    // Empty items still get separators, so two empty strings give ", ".
    EXPECT_STREQ(joinStringList(listOf({"a", "b"})).c_str(), "a, b");
    EXPECT_STREQ(joinStringList(listOf({"a"})).c_str(), "a");
    EXPECT_STREQ(joinStringList(listOf({"", ""})).c_str(), ", ");
    EXPECT_STREQ(joinStringList({}).c_str(), "");
    EXPECT_STREQ(joinPortList({80, 443}, ", ").c_str(), "80, 443");
    // Ports print as signed decimal with whatever separator is passed.
    EXPECT_STREQ(joinPortList({-1, 2}, "/").c_str(), "-1/2");
    EXPECT_STREQ(joinPortList({}, ", ").c_str(), "");
}

}  // namespace
}  // namespace comm::io::ffo
