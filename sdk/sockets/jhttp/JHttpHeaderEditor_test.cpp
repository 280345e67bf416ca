/*
 * Tests that setHeader keeps the first matching field's name and position, drops later matches,
 * and replaces the value only when its text or secure flag differs. Tests also cover adding,
 * conditional adding, removal and whole-list copies, a list into itself included. Lists are built
 * from and compared as "Name: value" texts.
 */
#include "sockets/jhttp/JHttpHeaderEditor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(JHttpHeaderEditor, SetHeaderReplacesFirstInPlaceAndDropsLaterOnes) {
    struct Case {
        std::vector<std::string> before;
        const char* name;
        const char* value;
        std::vector<std::string> after;
    };
    // In the five-field case only names equal to "a" without case match, so "A" keeps its place
    // and spelling while "a: 3" and "A: 5" go and "B" and "b" stay.
    const Case cases[] = {
        {{"Host: b", "X: 1", "HOST: c"}, "host", "a", {"Host: a", "X: 1"}},
        {{"X: 1"}, "Host", "a", {"X: 1", "Host: a"}},
        {{}, "Host", "", {"Host: "}},
        {{"A: 1", "B: 2", "a: 3", "b: 4", "A: 5"}, "a", "new", {"A: new", "B: 2", "b: 4"}},
        // A value the field has already, or one that only starts or ends like it.
        {{"Host: a", "host: b"}, "Host", "a", {"Host: a"}},
        {{"Host: ab"}, "Host", "a", {"Host: a"}},
        {{"Host: a"}, "Host", "ab", {"Host: ab"}},
        {{"Host: ba"}, "Host", "bb", {"Host: bb"}},
        {{"Host: a"}, "Host", "", {"Host: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpHeaderList list = headerList(c.before);
        // A temporary editor is enough, since it only points at list.
        JHttpHeaderEditor(list).setHeader(c.name, c.value);
        EXPECT_EQ(c.after, headerTexts(list));
    }
}

// A value equal in text but not in protection still takes the new value's secure flag.
TEST(JHttpHeaderEditor, SetHeaderGivesAnEqualTextTheValuesSecureFlag) {
    JHttpHeaderList list = headerList({"Authorization: x"});
    JHttpHeaderEditor editor(list);
    QDString secret("x");
    secret.setSecure(true);
    editor.setHeader("Authorization", secret);
    EXPECT_TRUE(list.front().value.isSecure());
    // The text "x" equals the stored one, yet the flag differs, so the value is replaced and the
    // flag cleared.
    editor.setHeader("Authorization", "x");
    EXPECT_FALSE(list.front().value.isSecure());
    EXPECT_THAT(headerTexts(list), ElementsAre("Authorization: x"));
}

TEST(JHttpHeaderEditor, SetHeaderTakesNameAndValueFromTheListItself) {
    JHttpHeaderList list = headerList({"A: 1", "a: 2"});
    // Both arguments refer into the field that gets removed, and the result "A: 2" shows the value
    // is copied before any field is erased.
    JHttpHeaderEditor(list).setHeader(list.back().name, list.back().value);
    EXPECT_THAT(headerTexts(list), ElementsAre("A: 2"));
}

TEST(JHttpHeaderEditor, AddsAndRemoves) {
    JHttpHeaderList list;
    JHttpHeaderEditor editor(list);
    editor.addHeader("Accept", "a");
    editor.addHeader("accept", "b");
    EXPECT_FALSE(editor.addHeaderIfAbsent("ACCEPT", "c"));
    EXPECT_TRUE(editor.addHeaderIfAbsent("X", "1"));
    EXPECT_THAT(headerTexts(list), ElementsAre("Accept: a", "accept: b", "X: 1"));

    editor.removeHeader("Accept");
    EXPECT_THAT(headerTexts(list), ElementsAre("X: 1"));
    editor.removeHeader("Absent");
    // The argument names the very field being removed, and removeHeader copies it first, so the
    // field still matches.
    editor.removeHeader(list.front().name);
    EXPECT_THAT(list, IsEmpty());
}

TEST(JHttpHeaderEditor, CopiesOtherLists) {
    const JHttpHeaderList other = headerList({"B: 2", "C: 3"});
    JHttpHeaderList list = headerList({"A: 1"});
    JHttpHeaderEditor editor(list);

    editor.addHeaders(other);
    EXPECT_THAT(headerTexts(list), ElementsAre("A: 1", "B: 2", "C: 3"));
    // Adding a list to itself doubles it once rather than looping.
    editor.addHeaders(list);
    EXPECT_THAT(headerTexts(list), ElementsAre("A: 1", "B: 2", "C: 3", "A: 1", "B: 2", "C: 3"));
    editor.setHeaders(other);
    EXPECT_THAT(headerTexts(list), ElementsAre("B: 2", "C: 3"));
    // The copies are the list's own.
    list.front().value = "changed";
    // The source list keeps its own value after the copy is changed.
    EXPECT_STREQ("2", other.front().value.c_str());
}

}  // namespace
}  // namespace sockets::jhttp
