/*
 * Tests QDString edits mostly through tables: each case builds a string from a literal, applies
 * one edit through a plain function pointer, then checks the result code, the text and that
 * getLength agrees with strlen of the text. Separate checks cover the start of error texts, token
 * walking, splitting into a list that already holds entries, how the secure flag moves from
 * arguments into the edited string, and the plus operators.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "qdrt/strings/QDString.h"

namespace {

// rfind starting at 0 can only match at 0, so this is a prefix test.
bool startsWithText(const QDResult& result, const std::string& prefix) {
    return std::string(result.getText()).rfind(prefix, 0) == 0;
}

// One table row: a trace name, the starting text, a captureless lambda as the edit, and the
// expected code and text.
struct EditCase {
    const char* name;
    const char* before;
    QDResult (*edit)(QDString&);
    QDResultCode code;
    const char* after;
};

void runEdits(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        // Each row runs under its name so a failing row is identified in the output.
        SCOPED_TRACE(c.name);
        QDString s(c.before);
        EXPECT_EQ(c.edit(s).getCode(), c.code);
        EXPECT_STREQ(s.c_str(), c.after);
        // Catches a length_ that disagrees with where the terminator sits, as after writing a zero
        // byte.
        EXPECT_EQ(s.getLength(), std::strlen(c.after));
    }
}

// A start equal to the length is rejected by remove and removeFrom with the text unchanged;
// "remove own text" passes a pattern inside the string itself, "abc" at offset 3, which is copied
// first and then removes both occurrences.
TEST(QDStringEdit, Removals) {
    runEdits({
        {"remove to end", "hello", [](QDString& s) { return s.remove(2, 100); }, QDError::eNoError, "he"},
        {"remove middle", "hello", [](QDString& s) { return s.remove(1, 3); }, QDError::eNoError, "ho"},
        {"remove nothing", "hello", [](QDString& s) { return s.remove(1, 0); }, QDError::eNoError, "hello"},
        {"remove at end", "hello", [](QDString& s) { return s.remove(5, 1); }, QDError::eBadIndex, "hello"},
        {"remove from", "hello", [](QDString& s) { return s.removeFrom(3); }, QDError::eNoError, "hel"},
        {"remove from end", "hello", [](QDString& s) { return s.removeFrom(5); }, QDError::eBadIndex,
         "hello"},
        {"remove last", "hello", [](QDString& s) { return s.removeLast(2); }, QDError::eNoError, "hel"},
        {"remove last all", "hello", [](QDString& s) { return s.removeLast(9); }, QDError::eNoError, ""},
        {"truncate", "hello", [](QDString& s) { return s.truncate(4); }, QDError::eNoError, "hell"},
        {"truncate longer", "hello", [](QDString& s) { return s.truncate(9); }, QDError::eNoError, "hello"},
        {"set char", "hello", [](QDString& s) { return s.setCharAt('J', 0); }, QDError::eNoError, "Jello"},
        {"set NUL", "hello", [](QDString& s) { return s.setCharAt('\0', 2); }, QDError::eNoError, "he"},
        {"set beyond", "hello", [](QDString& s) { return s.setCharAt('x', 5); }, QDError::eBadIndex, "hello"},
        {"remove first", "a-b-c", [](QDString& s) { return s._remove1("-"); }, QDError::eNoError, "ab-c"},
        {"remove last one", "a-b-c", [](QDString& s) { return s._remove2("-"); }, QDError::eNoError, "a-bc"},
        {"remove every", "a--b--c", [](QDString& s) { return s._remove3("-"); }, QDError::eNoError, "abc"},
        {"remove every overlap", "aaaa", [](QDString& s) { return s._remove3("aa"); }, QDError::eNoError, ""},
        {"remove empty", "abc", [](QDString& s) { return s._remove3(""); }, QDError::eNoError, "abc"},
        {"remove absent", "abc", [](QDString& s) { return s._remove1("x"); }, QDError::eNoError, "abc"},
        {"remove null", "abc", [](QDString& s) { return s._remove2(nullptr); }, QDError::eNullPointer, "abc"},
        {"remove own text", "abcabc", [](QDString& s) { return s._remove3(s.c_str() + 3); },
         QDError::eNoError, ""},
        {"remove any", "a,b;c", [](QDString& s) { return s.removeAnyOf(",;"); }, QDError::eNoError, "abc"},
        {"remove any empty set", "a", [](QDString& s) { return s.removeAnyOf(""); }, QDError::eBadParameter,
         "a"},
        {"remove any null", "a", [](QDString& s) { return s.removeAnyOf(nullptr); }, QDError::eNullPointer,
         "a"},
        {"remove any own", "xyzzy", [](QDString& s) { return s.removeAnyOf(s.c_str() + 3); },
         QDError::eNoError, "x"},
    });
    const QDResult bounds = QDString("hello").remove(5, 1);
    // Only the start of the text is compared: the test expects the location text to begin with a
    // comma and the file name, and leaves what follows the colon open.
    EXPECT_TRUE(startsWithText(bounds, "Bounds check failed in , qdstringedit.cpp:"));
}

// A position equal to the length inserts at the end; one past it gives eBadIndex and leaves the
// text alone.
TEST(QDStringEdit, Insertions) {
    runEdits({
        {"append", "ab", [](QDString& s) { return s.append("cd"); }, QDError::eNoError, "abcd"},
        {"append counted", "ab", [](QDString& s) { return s.append("cdef", 1); }, QDError::eNoError, "abc"},
        {"append null", "ab", [](QDString& s) { return s.append(static_cast<const char*>(nullptr)); },
         QDError::eNullPointer, "ab"},
        {"prepend", "cd", [](QDString& s) { return s.prepend("ab"); }, QDError::eNoError, "abcd"},
        {"prepend string", "cd", [](QDString& s) { return s.prepend(QDString("abx"), 2); }, QDError::eNoError,
         "abcd"},
        {"insert", "ad", [](QDString& s) { return s.insert(1, "bc"); }, QDError::eNoError, "abcd"},
        {"insert at end", "ab", [](QDString& s) { return s.insert(2, QDString("cd")); }, QDError::eNoError,
         "abcd"},
        {"insert beyond", "ab", [](QDString& s) { return s.insert(3, "x"); }, QDError::eBadIndex, "ab"},
    });
}

// "replace counted" removes one byte but inserts both; "replace own text" copies "lo" from offset
// 3, leaves "llo" after removal and gives "lollo"; "replace self" replaces "b" in "ab" with a copy
// of "ab" for "aab"; "resize NUL fill" keeps "ab" with length 2 because the zero fill ends the
// text.
TEST(QDStringEdit, Replacements) {
    runEdits({
        {"replace span", "hello", [](QDString& s) { return s._replace(1, 3, "ipp"); }, QDError::eNoError,
         "hippo"},
        {"replace shorter", "hello", [](QDString& s) { return s._replace(1, 3, ""); }, QDError::eNoError,
         "ho"},
        {"replace beyond", "hello", [](QDString& s) { return s._replace(5, 1, "x"); }, QDError::eBadIndex,
         "hello"},
        {"replace null", "hello", [](QDString& s) { return s._replace(0, 1, nullptr); },
         QDError::eNullPointer, "hello"},
        {"overwrite", "hello", [](QDString& s) { return s.replace(1, QDString("EL")); }, QDError::eNoError,
         "hELlo"},
        {"replace counted", "hello", [](QDString& s) { return s.replace(1, QDString("EL"), 1); },
         QDError::eNoError, "hELllo"},
        {"replace text all", "hello", [](QDString& s) { return s.replace(0, "J", QDString::npos); },
         QDError::eNoError, "Jello"},
        {"replace own text", "hello", [](QDString& s) { return s._replace(0, 2, s.c_str() + 3); },
         QDError::eNoError, "lollo"},
        {"replace first", "a.b.c", [](QDString& s) { return s.replaceFirst(QDString("."), QDString("::")); },
         QDError::eNoError, "a::b.c"},
        {"replace last", "a.b.c", [](QDString& s) { return s.replaceLast(QDString("."), QDString("")); },
         QDError::eNoError, "a.bc"},
        {"replace all growing", "aaa",
         [](QDString& s) { return s.replaceAll(QDString("a"), QDString("aa")); }, QDError::eNoError,
         "aaaaaa"},
        {"replace all removing", "a--b", [](QDString& s) { return s.replaceAll(QDString("-"), QDString()); },
         QDError::eNoError, "ab"},
        {"replace all absent", "abc", [](QDString& s) { return s.replaceAll(QDString("x"), QDString("y")); },
         QDError::eNoError, "abc"},
        {"replace self", "ab", [](QDString& s) { return s.replaceAll(QDString("b"), s); }, QDError::eNoError,
         "aab"},
        {"resize longer", "ab", [](QDString& s) { return s.resize(4, '.'); }, QDError::eNoError, "ab.."},
        {"resize shorter", "abcd", [](QDString& s) { return s.resize(1, '.'); }, QDError::eNoError, "a"},
        {"resize NUL fill", "ab", [](QDString& s) { return s.resize(10, '\0'); }, QDError::eNoError, "ab"},
        {"resize wide fill", "ab", [](QDString& s) { return s.resize(3, L'\x12D'); }, QDError::eNoError,
         "ab-"},
        {"resize all ones", "ab", [](QDString& s) { return s.resize(QDString::npos, '.'); },
         QDError::eBadParameter, "ab"},
    });
    // An empty pattern is rejected by replaceFirst and replaceAll, and npos by resize, each with
    // its descriptive text checked by prefix.
    QDString s("abc");
    const QDResult empty = s.replaceFirst(QDString(), QDString("x"));
    EXPECT_EQ(empty.getCode(), QDError::eBadParameter);
    EXPECT_TRUE(startsWithText(empty, "Empty string in , qdstringedit.cpp:"));
    EXPECT_EQ(s.replaceAll(QDString(), QDString("x")).getCode(), QDError::eBadParameter);
    EXPECT_TRUE(startsWithText(s.resize(QDString::npos, 'x'), "Negative length in , qdstringedit.cpp:"));
}

// The "own text set" row copies "ba" from offset 3 before the trailing pass cuts it, giving "-";
// mode 3 is neither direction and is rejected without change.
TEST(QDStringEdit, Trimming) {
    runEdits({
        {"white space", "  a\t\n", [](QDString& s) { return s.trim(); }, QDError::eNoError, "a"},
        {"only spaces", "    ", [](QDString& s) { return s.trim(); }, QDError::eNoError, ""},
        {"nothing to trim", "a b", [](QDString& s) { return s.trim(); }, QDError::eNoError, "a b"},
        {"empty", "", [](QDString& s) { return s.trim(); }, QDError::eNoError, ""},
        {"given set", "xxaxyx", [](QDString& s) { return s.trim("xy"); }, QDError::eNoError, "a"},
        {"string set", "--a--", [](QDString& s) { return s.trim(QDString("-")); }, QDError::eNoError, "a"},
        {"leading", "--a--", [](QDString& s) { return s._trim("-", 1); }, QDError::eNoError, "a--"},
        {"trailing", "--a--", [](QDString& s) { return s._trim("-", 2); }, QDError::eNoError, "--a"},
        {"other mode", "--a--", [](QDString& s) { return s._trim("-", 3); }, QDError::eBadParameter, "--a--"},
        {"empty set", "--a--", [](QDString& s) { return s._trim("", 1); }, QDError::eBadParameter, "--a--"},
        {"null set", "--a--", [](QDString& s) { return s._trim(nullptr, 1); }, QDError::eNullPointer,
         "--a--"},
        {"own text set", "ab-ba", [](QDString& s) { return s.trim(s.c_str() + 3); }, QDError::eNoError, "-"},
    });
}

// Only the ASCII letters change case; the two bytes above 0x7F in the middle are expected back
// unchanged.
TEST(QDStringEdit, CaseAndOrder) {
    runEdits({
        {"upper", "ab\xC3\xA9z", [](QDString& s) { return s.toUpper(); }, QDError::eNoError, "AB\xC3\xA9Z"},
        {"lower", "AB\xC3\x89Z", [](QDString& s) { return s.toLower(); }, QDError::eNoError, "ab\xC3\x89z"},
        {"reverse", "abc", [](QDString& s) { return s.reverse(); }, QDError::eNoError, "cba"},
    });
}

TEST(QDStringEdit, Tokens) {
    const QDString text(",,a,,b,");
    QDString token("stale");
    size_t position = 0;
    // Leading commas are skipped: the first token starts at 2 and position stops on the comma at
    // 3.
    EXPECT_EQ(text.getNextToken(token, position, ",").getCode(), QDError::eNoError);
    EXPECT_STREQ(token.c_str(), "a");
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(text.getNextToken(token, position, ",").getCode(), QDError::eNoError);
    EXPECT_STREQ(token.c_str(), "b");
    // After "b" the position sits at 6 with only a trailing comma left, so eNotFound comes with an
    // emptied token, and a repeat call stays at eNotFound.
    EXPECT_EQ(text.getNextToken(token, position, ",").getCode(), QDError::eNotFound);
    EXPECT_STREQ(token.c_str(), "");
    EXPECT_EQ(text.getNextToken(token, position, ",").getCode(), QDError::eNotFound);

    // Position 8 exceeds the length 7, so a bounds error comes instead of eNotFound.
    position = 8;
    const QDResult beyond = text.getNextToken(token, position, ",");
    EXPECT_EQ(beyond.getCode(), QDError::eBadIndex);
    EXPECT_TRUE(startsWithText(beyond, "Bounds check failed in , qdstringedit.cpp:"));
    position = 0;
    EXPECT_EQ(text.getNextToken(token, position, nullptr).getCode(), QDError::eNullPointer);
    // An empty delimiter set is a failed precondition rather than a bad parameter.
    EXPECT_EQ(text.getNextToken(token, position, "").getCode(), QDError::ePreconditionFailed);

    QDString secret("user:pass");
    secret.setSecure(true);
    position = 0;
    QDString piece;
    ASSERT_EQ(secret.getNextToken(piece, position, ":").getCode(), QDError::eNoError);
    // A token cut from a secure string is secure too.
    EXPECT_TRUE(piece.isSecure());
}

TEST(QDStringEdit, Split) {
    // The list starts non-empty to show that split appends rather than clears.
    std::list<QDString> tokens{QDString("earlier")};
    // Doubled spaces give no empty token because leading delimiters are skipped.
    EXPECT_EQ(QDString("a b  c").split(tokens, " ").getCode(), QDError::eNoError);
    std::vector<std::string> texts;
    for (const QDString& token : tokens) {
        texts.push_back(token.c_str());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"earlier", "a", "b", "c"}));
    EXPECT_EQ(QDString("a b").split(tokens, "").getCode(), QDError::ePreconditionFailed);
    EXPECT_EQ(QDString("a b").split(tokens, nullptr).getCode(), QDError::eNullPointer);
    // An empty text succeeds and adds nothing, so the list still holds four entries.
    EXPECT_EQ(QDString("").split(tokens, " ").getCode(), QDError::eNoError);
    EXPECT_EQ(tokens.size(), 4u);
}

// In this table the result is secure only when the edit receives the secure QDString object
// itself; handing over its c_str() bytes, formatting them, or trimming leaves the string plain.
TEST(QDStringEdit, SecureFlagFollowsTheArguments) {
    QDString secret("s3cret");
    secret.setSecure(true);
    struct Case {
        const char* name;
        void (*edit)(QDString&, const QDString&);
        bool secure;
    };
    const Case cases[] = {
        {"append", [](QDString& s, const QDString& o) { static_cast<void>(s.append(o)); }, true},
        {"prepend", [](QDString& s, const QDString& o) { static_cast<void>(s.prepend(o)); }, true},
        {"insert", [](QDString& s, const QDString& o) { static_cast<void>(s.insert(1, o)); }, true},
        {"plus equals", [](QDString& s, const QDString& o) { s += o; }, true},
        {"replace", [](QDString& s, const QDString& o) { static_cast<void>(s.replace(0, o)); }, true},
        {"replace all", [](QDString& s, const QDString& o) { static_cast<void>(s.replaceAll("a", o)); },
         true},
        {"append text", [](QDString& s, const QDString& o) { static_cast<void>(s.append(o.c_str())); },
         false},
        {"trim", [](QDString& s, const QDString&) { static_cast<void>(s.trim()); }, false},
        {"format", [](QDString& s, const QDString& o) { static_cast<void>(s.format("%s", o.c_str())); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh plain "abc" so no flag carries over between rows.
        QDString s("abc");
        c.edit(s, secret);
        EXPECT_EQ(s.isSecure(), c.secure);
    }
}

// Sums are secure whenever either side is secure, in either operand order, while a plain sum with
// the same bytes as the secret stays plain.
TEST(QDStringEdit, PlusOperators) {
    QDString secret("pw");
    secret.setSecure(true);
    const QDString plain("user:");
    EXPECT_STREQ((plain + "x").c_str(), "user:x");
    EXPECT_STREQ(("x" + plain).c_str(), "xuser:");
    EXPECT_STREQ((plain + plain).c_str(), "user:user:");
    EXPECT_TRUE((plain + secret).isSecure());
    EXPECT_TRUE((secret + "!").isSecure());
    EXPECT_TRUE(("=" + secret).isSecure());
    EXPECT_FALSE((plain + "pw").isSecure());
    QDString s("a");
    s += "b";
    s += QDString("c");
    EXPECT_STREQ(s.c_str(), "abc");
}

}  // namespace
