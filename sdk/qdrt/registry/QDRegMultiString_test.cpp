/*
 * Checks QDRegMultiString against hand-written serial forms. Each list is written in both forms
 * and read back from each. Each form is then parsed, including malformed input, which must leave
 * an earlier "old" list in place. Finally get is tried with buffers that are too small, exact and
 * too large, to see its refusal and its debug record.
 */
#include "qdrt/registry/QDRegMultiString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"

namespace {

// Builds the list with addItem only, so no parsing is involved in the expected value.
QDRegMultiString listOf(const std::vector<const char*>& items) {
    QDRegMultiString list;
    for (const char* item : items) {
        list.addItem(item);
    }
    return list;
}

std::vector<std::string> itemsOf(const QDRegMultiString& list) {
    std::vector<std::string> items;
    for (const QDString& item : list.getItems()) {
        items.emplace_back(item.c_str());
    }
    return items;
}

// The length comes from the block size, so embedded zero bytes take part in the comparison.
std::string bytesOf(const QDMemBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
}

TEST(QDRegMultiString, WritesBothForms) {
    const struct {
        std::vector<const char*> items;
        std::string text;
        std::string bytes;
    } cases[] = {
        {{}, "\n", std::string("\0", 1)},
        {{""}, "\n\n", std::string("\0\0", 2)},
        {{"a", "b"}, "a\nb\n\n", std::string("a\0b\0\0", 5)},
        {{"a", ""}, "a\n\n\n", std::string("a\0\0\0", 4)},
        {{"\xC3\xA9t\xC3\xA9"}, "\xC3\xA9t\xC3\xA9\n\n", std::string("\xC3\xA9t\xC3\xA9\0\0", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QDRegMultiString list = listOf(c.items);
        // getText appends, so the prefix must still be there in front of the written form.
        QDString text = "kept ";
        EXPECT_EQ(list.getText(text).getCode(), 2000u);
        EXPECT_EQ(std::string(text.c_str()), "kept " + c.text);

        // For example, {"a", "b"} gives 1 + (1 + 1) + (1 + 1) = 5, the length of its byte form.
        EXPECT_EQ(list.getByteCount(), c.bytes.size());
        QDMemBlock block;
        ASSERT_EQ(list.getBlock(block).getCode(), 2000u);
        EXPECT_EQ(bytesOf(block), c.bytes);

        QDRegMultiString fromText;
        ASSERT_EQ(fromText.setText(c.text.c_str()).getCode(), 2000u);
        EXPECT_EQ(fromText, list);
        QDRegMultiString fromBytes;
        ASSERT_EQ(fromBytes.setBlock(block).getCode(), 2000u);
        EXPECT_EQ(fromBytes, list);
    }
}

TEST(QDRegMultiString, ReadsTheTextForm) {
    const struct {
        const char* text;
        uint32_t code;
        std::vector<std::string> items;
    } cases[] = {
        {"", 2000, {}},
        {"\n", 2000, {}},
        {"a\n\n", 2000, {"a"}},
        {"a\nb\n", 2000, {"a", "b"}},
        {"\n\n\n", 2000, {"", ""}},
        {"a", 2017, {"old"}},
        {"a\nb", 2017, {"old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from "old" shows two things: a rejected text leaves the list alone, and an
        // accepted one replaces it.
        QDRegMultiString list = listOf({"old"});
        EXPECT_EQ(list.setText(c.text).getCode(), c.code);
        EXPECT_EQ(itemsOf(list), c.items);
    }
}

TEST(QDRegMultiString, ReadsTheByteForm) {
    const struct {
        std::string bytes;
        uint32_t code;
        std::vector<std::string> items;
    } cases[] = {
        {"", 2017, {"old"}},
        {"\x01", 2017, {"old"}},
        {std::string("a\0", 2), 2017, {"old"}},
        {std::string("a\0b", 3), 2017, {"old"}},
        {std::string("\0", 1), 2000, {}},
        {std::string("\0\0", 2), 2000, {""}},
        {std::string("a\0\0", 3), 2000, {"a"}},
        {std::string("a\0b\0\0", 5), 2000, {"a", "b"}},
        {std::string("\0\0\0", 3), 2000, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        QDRegMultiString list = listOf({"old"});
        EXPECT_EQ(list.setBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()).getCode(),
                  c.code);
        EXPECT_EQ(itemsOf(list), c.items);
        // isValidBytes is false for the lone zero byte, which setBytes still accepts as the empty
        // list.
        EXPECT_EQ(
            QDRegMultiString::isValidBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
            c.code == 2000 && c.bytes.size() >= 2);
    }
    QDRegMultiString list = listOf({"old"});
    // Null data is refused whatever the size, and the list keeps its item.
    EXPECT_EQ(list.setBytes(nullptr, 2).getCode(), 2002u);
    EXPECT_EQ(itemsOf(list), std::vector<std::string>{"old"});
}

TEST(QDRegMultiString, WritesBytesOnlyIntoABufferLargeEnough) {
    const QDRegMultiString list = listOf({"ab", "c"});
    // The 0xEE fill shows which bytes get written.
    uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(list.get(nullptr, 8).getCode(), 2021u);
    // getByteCount for ab and c is 1 + 3 + 2 = 6, so a size of 5 is one short and nothing is
    // written.
    EXPECT_EQ(list.get(buffer, 5).getCode(), 2021u);
    EXPECT_EQ(buffer[0], 0xEE);

    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    // An exact fit writes all six bytes and logs nothing.
    ASSERT_EQ(list.get(buffer, 6).getCode(), 2000u);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), std::string("ab\0c\0\0", 6));

    // With 8 bytes the same six are written, plus one debug record at level 0 giving both counts;
    // byte 6 keeps its fill.
    ASSERT_EQ(list.get(buffer, 8).getCode(), 2000u);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].level, 0);
    EXPECT_EQ(
        log.records()[0].message,
        "QDResultCode QDRegMultiString::get(const uint8 *, size_t) const - Byte count copied does not match "
        "bytes allocated (6 of 8 bytes).");
    EXPECT_EQ(buffer[6], 0xEE);
}

}  // namespace
