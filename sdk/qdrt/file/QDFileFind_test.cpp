/*
 * Checks QDFileFind against folders built with FakeTree. The cases cover the wildcard matching
 * rules over a set of plain names, a walk through getFirst, getNext and close with the status each
 * call answers, and failures that leave no search in progress. Match lists are sorted before
 * comparing, because results come in the folder's listing order.
 */
#include "qdrt/file/QDFileFind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/FakeTree.h"
#include "qdrt/file/QDFile.h"

namespace {

using platform::testing::FakeTree;

// The listing order depends on the folder, so names are compared as sorted standard strings.
std::vector<std::string> sorted(const std::list<QDString>& names) {
    std::vector<std::string> texts;
    for (const QDString& name : names) {
        texts.emplace_back(name.c_str());
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(QDFileFind, WildcardsMatchWholeNames) {
    FakeTree tree;
    // Empty files whose names mix dotless, single-dot, double-dot, upper-case and
    // expression-special forms.
    for (const char* name : {"a", "ab", "abc", "ac", "a.txt", "a.txt.bak", "b.TXT", "abc.d", "x+y", "xxy"}) {
        tree.writeFile(name, "");
    }
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // Expected lists are sorted. "." and ".." appear wherever they match, since the search does
    // not skip them. *?c also matches ac because a ? next to a star adds nothing. *.txt misses
    // b.TXT because matching is case-sensitive, and misses a.txt.bak because the expression is
    // anchored at the end.
    const Case cases[] = {
        {"a?", {"a", "ab", "ac"}},
        {"a?c", {"abc"}},
        {"abc", {"abc"}},
        {"*", {".", "..", "a", "a.txt", "a.txt.bak", "ab", "abc", "abc.d", "ac", "b.TXT", "x+y", "xxy"}},
        {"*.*", {".", "..", "a", "a.txt", "a.txt.bak", "ab", "abc", "abc.d", "ac", "b.TXT", "x+y", "xxy"}},
        {"*.txt", {"a.txt"}},
        {"a*", {"a", "a.txt", "a.txt.bak", "ab", "abc", "abc.d", "ac"}},
        {"??", {".", "..", "a", "ab", "ac"}},
        {"a??.d", {"abc.d"}},
        {"*?c", {"abc", "ac"}},
        // Characters other than the wildcards keep their meaning in the expression.
        {"x+y", {"xxy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::list<QDString> names;
        // Each case uses a fresh list, and any failure of findAll ends the case through ASSERT.
        ASSERT_EQ(QDFileFind::findAll(tree.root().c_str(), c.pattern, names).getCode(), QDError::eNoError);
        EXPECT_EQ(sorted(names), c.names);
    }
}

TEST(QDFileFind, SearchWalksTheMatches) {
    FakeTree tree;
    tree.writeFile("one.log", "1");
    tree.writeFile("two.log", "22");
    QDFileFind search(tree.root().c_str(), "*.log");
    QDString name;
    // Before getFirst nothing is in progress, so queries about the current match answer 2021.
    EXPECT_EQ(search.isInProgress().getCode(), QDStatus::eNo);
    uint32_t attributes = 0;
    EXPECT_EQ(search.getAttributes(attributes).getCode(), QDError::ePreconditionFailed);

    ASSERT_EQ(search.getFirst(name).getCode(), QDError::eNoError);
    EXPECT_EQ(search.isInProgress().getCode(), QDStatus::eYes);
    std::vector<std::string> found = {name.c_str()};
    ASSERT_EQ(search.getAttributes(attributes).getCode(), QDError::eNoError);
    // A plain file has neither the directory bit nor the read-only bit, so only kAttributeNormal
    // is set.
    EXPECT_EQ(attributes, QDFile::kAttributeNormal);
    QDFileTime modified;
    EXPECT_EQ(search.getFileTimes(nullptr, nullptr, &modified).getCode(), QDError::eNoError);
    // Only the modification time is asked for; the other outputs may be null.
    EXPECT_GT(modified.getTime(), 0);

    // A second getFirst during a walk is refused with 2009 and an empty text.
    const QDResult again = search.getFirst(name);
    EXPECT_EQ(again.getCode(), QDError::eExists);
    EXPECT_STREQ(again.getText(), "");

    ASSERT_EQ(search.getNext(name).getCode(), QDError::eNoError);
    found.emplace_back(name.c_str());
    // The two names may come in either order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"one.log", "two.log"}));

    // With two matches, the third call meets the end.
    const QDResult end = search.getNext(name);
    EXPECT_EQ(end.getCode(), QDError::eEnd);
    EXPECT_STREQ(end.getText(), "QDFileFind::getNext() - No more files to find");
    EXPECT_EQ(search.close().getCode(), QDError::eNoError);
    EXPECT_EQ(search.isInProgress().getCode(), QDStatus::eNo);
    EXPECT_EQ(search.getFirst(name).getCode(), QDError::eNoError) << "a closed search starts again";
}

TEST(QDFileFind, FailuresLeaveNoSearch) {
    FakeTree tree;
    tree.writeFile("a.txt", "");
    QDString name("kept");

    // With no match, name keeps "kept" and no search is left in progress.
    QDFileFind none(tree.root().c_str(), "*.log");
    const QDResult notFound = none.getFirst(name);
    EXPECT_EQ(notFound.getCode(), QDError::eNotFound);
    EXPECT_STREQ(notFound.getText(),
                 "QDFileFind::getFirst() - No files found matching the specified pattern");
    EXPECT_EQ(none.isInProgress().getCode(), QDStatus::eNo);
    EXPECT_STREQ(name.c_str(), "kept");

    // getNext starts the search itself; opendir on a missing folder gives 2008, with a text naming
    // the call in quotes.
    QDFileFind missing(tree.path("missing").c_str(), "*");
    const QDResult unreadable = missing.getNext(name);
    EXPECT_EQ(unreadable.getCode(), QDError::eNotFound);
    EXPECT_NE(std::string(unreadable.getText()).find("\"opendir()\""), std::string::npos);

    // a( turns into an expression with an unclosed group, which regcomp rejects.
    QDFileFind badPattern(tree.root().c_str(), "a(");
    const QDResult uncompiled = badPattern.getFirst(name);
    EXPECT_NE(std::string(uncompiled.getText()).find("\"regcomp()\""), std::string::npos);
    EXPECT_EQ(badPattern.isInProgress().getCode(), QDStatus::eNo);

    // An empty directory or an empty pattern fails before any folder is read.
    EXPECT_EQ(QDFileFind("", "*").getFirst(name).getCode(), QDError::ePreconditionFailed);
    EXPECT_EQ(QDFileFind(tree.root().c_str(), "").getFirst(name).getCode(), QDError::ePreconditionFailed);

    std::list<QDString> names;
    // findAll hands up getFirst's 2008 and appends nothing.
    EXPECT_EQ(QDFileFind::findAll(tree.root().c_str(), "*.log", names).getCode(), QDError::eNotFound);
    EXPECT_TRUE(names.empty());
}

}  // namespace
