/*
 * Tests QDEncryptedEntry against a fake file tree that stands in for sysfs, procfs and the
 * preference folders. The tests cover the machine-bound key text, the round trips and stored forms
 * of each value kind, the behaviour without crypto, and copyValue. A log capture records the
 * warnings and errors the code emits. The test peer clears the cached machine key before and after
 * each test, so each one builds the key from its own fake interfaces and settings. Stored forms
 * are checked by reading through a plain QDClearEntry and deciphering with a separate
 * QDLegacyCrypto.
 */
#include "qdrt/registry/QDEncryptedEntry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/network/HardwareAddresses.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/crypto/QDLegacyCrypto.h"
#include "qdrt/crypto/testing/LibraryMgrTestPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/registry/QDRegMultiString.h"
#include "qdrt/registry/testing/QDEncryptedEntryTestPeer.h"

namespace {

using kelcrypto::openssl::QDLegacyCrypto;

constexpr char kPath[] = "software/vantor/SDK/AuthInfo";
constexpr char kKeyText[] = "Caller key text";
// Must match the built-in suffix of the implementation, since the expected key texts are built
// from it.
constexpr char kBuiltInSuffix[] = "Qd#Settings!Key7";

// A machine faked down to its network interfaces and preferences; the machine-bound key text is built
// afresh for each test.
class QDEncryptedEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Attached first, so the records of each test start from that test's own actions.
        ASSERT_TRUE(log_.attach());
        // Cleared on both sides, so a key cached by another test, or one built from the real
        // machine, never leaks in.
        QDEncryptedEntryTestPeer::forgetSystemBoundKey();
    }
    void TearDown() override { QDEncryptedEntryTestPeer::forgetSystemBoundKey(); }

    // A built-in Ethernet interface with the address, as /sys/class/net shows it.
    void addEthernet(const std::string& name, const std::string& address) {
        // Addresses are given here in upper case with colons; the first test shows them coming
        // back as 12 lower-case digits.
        tree_.writeFile("sys/class/net/" + name + "/type", "1\n");
        tree_.writeFile("sys/class/net/" + name + "/address", address + "\n");
        tree_.makeLink("sys/devices/" + name + "/subsystem", "../../bus/pci");
        tree_.makeLink("sys/class/net/" + name + "/device", "../../../devices/" + name);
    }

    // The text stored in the clear under name at kPath.
    QDString storedText(const char* name) {
        // A clear entry on the same path sees the stored form, not the value.
        QDClearEntry clear(kPath, 1);
        QDString text;
        EXPECT_EQ(clear.getString(name, text, "").getCode(), 2000u);
        return text;
    }

    // The stored text deciphered with the key text.
    static std::string deciphered(const QDString& stored, const QDString& keyText) {
        // A fresh crypto, independent of any entry, so a match shows that the stored text is
        // ordinary ciphertext under that key.
        std::shared_ptr<QDLegacyCrypto> crypto;
        EXPECT_EQ(QDLegacyCrypto::create(keyText, crypto).getCode(), 2000u);
        QDString text;
        EXPECT_EQ(crypto->decryptString(text, stored).getCode(), 2000u);
        return text.c_str();
    }

    // Declared first because the members below take paths from it, and members are built in
    // declaration order.
    platform::testing::FakeTree tree_;
    platform::sysinfo::ScopedFileSystemRoots roots_{tree_.path("sys"), tree_.path("proc")};
    platform::network::ScopedPermanentAddressReader noPermanentAddresses_{nullptr};
    // The user, system and host preference folders all lie inside the fake tree, so settings
    // written at scope 1 or 2 stay within the test.
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host"}};
    QDLogCapture log_;
};

TEST_F(QDEncryptedEntryTest, MachineKeyTextStartsWithTheFirstBuiltInAddress) {
    // The key starts with "001122aabbcc"; these 12 characters plus the 16 of the suffix make 28.
    addEthernet("eth0", "00:11:22:AA:BB:CC");
    const QDString key = QDEncryptedEntry::getSystemBoundKey();
    EXPECT_STREQ(key.c_str(), (std::string("001122aabbcc") + kBuiltInSuffix).c_str());
    EXPECT_EQ(key.getLength(), 28u);
    EXPECT_TRUE(key.isSecure());

    // Built once: a changed machine does not change it within the process.
    addEthernet("eth00", "00:00:00:00:00:01");
    EXPECT_EQ(QDEncryptedEntry::getSystemBoundKey(), key);
}

TEST_F(QDEncryptedEntryTest, MachineKeyTextIsStableWithoutAnAddress) {
    // An empty interface folder gives no address, so the key uses the fallback text and one error
    // record carries the 2008 code.
    tree_.makeFolder("sys/class/net");
    const QDString key = QDEncryptedEntry::getSystemBoundKey();
    EXPECT_STREQ(key.c_str(), (std::string("nomacaddress") + kBuiltInSuffix).c_str());
    EXPECT_EQ(key.getLength(), 28u);
    ASSERT_EQ(log_.records().size(), 1u);
    // Level 3 is the error level in the capture, as the crypto failure test also counts it.
    EXPECT_EQ(log_.records()[0].level, 3);
    EXPECT_EQ(log_.records()[0].message.rfind(
                  "No built-in Ethernet address for the machine-bound key\n\t(2008)", 0),
              0u)
        << log_.records()[0].message;
    EXPECT_EQ(QDEncryptedEntry::getSystemBoundKey(), key);
}

TEST_F(QDEncryptedEntryTest, SettingsReplaceTheFixedTexts) {
    // This path and scope 2 are the key settings the implementation reads.
    QDClearEntry settings("com.harlow/MachineKey", 2);
    ASSERT_EQ(settings.setString("Fallback", "abcdefghijkl").getCode(), 2000u);
    ASSERT_EQ(settings.setString("Suffix", "0123456789 +-*/!").getCode(), 2000u);
    // No address exists here, so the fallback setting supplies the first 12 characters and the
    // suffix setting the last 16.
    EXPECT_STREQ(QDEncryptedEntry::getSystemBoundKey().c_str(), "abcdefghijkl0123456789 +-*/!");

    // Each row breaks both settings: first 11 letters with 17 characters, then an upper-case
    // letter with a tab.
    const struct {
        const char* fallback;
        const char* suffix;
    } wrongForms[] = {
        {"abcdefghijk", "0123456789abcdefg"},
        {"abcdefghijkL", "0123456789abcde\t"},
    };
    for (const auto& c : wrongForms) {
        SCOPED_TRACE(c.fallback);
        // Forgotten each time, or the key cached by the earlier build would be returned without
        // the settings being read again.
        QDEncryptedEntryTestPeer::forgetSystemBoundKey();
        ASSERT_EQ(settings.setString("Fallback", c.fallback).getCode(), 2000u);
        ASSERT_EQ(settings.setString("Suffix", c.suffix).getCode(), 2000u);
        log_.clear();
        EXPECT_STREQ(QDEncryptedEntry::getSystemBoundKey().c_str(),
                     (std::string("nomacaddress") + kBuiltInSuffix).c_str());
        // Record 0 is the error for the missing address, followed by one warning for each setting.
        ASSERT_EQ(log_.records().size(), 3u);
        EXPECT_EQ(log_.records()[1].message,
                  "The machine key setting Fallback is not of the required form; the built-in text is used");
        EXPECT_EQ(log_.records()[2].message,
                  "The machine key setting Suffix is not of the required form; the built-in text is used");
    }
}

TEST_F(QDEncryptedEntryTest, TheEmptyKeyTextIsTheMachineKeyText) {
    addEthernet("eth0", "00:11:22:33:44:55");
    // Three entries on one path: the empty key text, the machine text given explicitly, and a
    // different caller text.
    QDEncryptedEntry machine(kPath, "", 1);
    QDEncryptedEntry explicitText(kPath, QDEncryptedEntry::getSystemBoundKey(), 1);
    QDEncryptedEntry other(kPath, kKeyText, 1);

    // Each entry writes what the other reads, so the empty text and the explicit machine text must
    // give the same crypto.
    ASSERT_EQ(machine.setString("Data", "password").getCode(), 2000u);
    ASSERT_EQ(explicitText.setUInt32("Port", 8080).getCode(), 2000u);
    QDString text;
    EXPECT_EQ(explicitText.getString("Data", text, "default").getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "password");
    uint32_t port = 0;
    EXPECT_EQ(machine.getUInt32("Port", &port, 1).getCode(), 2000u);
    EXPECT_EQ(port, 8080u);

    const QDResult wrongKey = other.getString("Data", text, "default");
    // The other key fails the digest check with 2022, and text keeps the default.
    EXPECT_EQ(wrongKey.getCode(), 2022u);
    EXPECT_EQ(std::string(wrongKey.getText()).rfind("QDLegacyCrypto::decryptBytes() digest mismatch\n\t", 0),
              0u);
    EXPECT_STREQ(text.c_str(), "default");
}

TEST_F(QDEncryptedEntryTest, StringsAreStoredEncipheredAndDifferOnEveryWrite) {
    // create hands ownership of the new entry to the unique_ptr.
    std::unique_ptr<QDEncryptedEntry> entry(QDEncryptedEntry::create(kPath, kKeyText, 1));
    ASSERT_EQ(entry->setString("Data", "password").getCode(), 2000u);
    const QDString first = storedText("Data");
    ASSERT_EQ(entry->setString("Data", "password").getCode(), 2000u);
    const QDString second = storedText("Data");
    // The same plain text is stored differently each time, yet both stored texts decipher to it.
    EXPECT_NE(first, second);
    EXPECT_EQ(deciphered(first, kKeyText), "password");
    EXPECT_EQ(deciphered(second, kKeyText), "password");

    QDString text;
    ASSERT_EQ(entry->getString("Data", text, "").getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "password");
    EXPECT_TRUE(text.isSecure());
    // A missing name gives 2008 and leaves the default.
    EXPECT_EQ(entry->getString("Missing", text, "default").getCode(), 2008u);
    EXPECT_STREQ(text.c_str(), "default");
}

TEST_F(QDEncryptedEntryTest, NumbersAreEncipheredSignedDecimalTexts) {
    QDEncryptedEntry entry(kPath, kKeyText, 1);
    // 4294967295 and UINT64_MAX are both stored as "-1", the signed readings of their bit
    // patterns.
    ASSERT_EQ(entry.setUInt32("u32", 4294967295u).getCode(), 2000u);
    ASSERT_EQ(entry.setUInt64("u64", UINT64_MAX).getCode(), 2000u);
    // 2^40 fits in 64 bits but not in the signed 32-bit range.
    ASSERT_EQ(entry.setUInt64("2^40", uint64_t{1} << 40).getCode(), 2000u);
    ASSERT_EQ(entry.setString("text", "not a number").getCode(), 2000u);
    EXPECT_EQ(deciphered(storedText("u32"), kKeyText), "-1");
    EXPECT_EQ(deciphered(storedText("u64"), kKeyText), "-1");

    // Columns: the code and value from getUInt32, then from getUInt64, each read with default 7.
    // 2^40 gives 2026 at 32 bits with 7 kept; text that is no number gives 2017 for both; a
    // missing name gives 2008.
    const struct {
        const char* name;
        uint32_t code32;
        uint32_t value32;
        uint32_t code64;
        uint64_t value64;
    } cases[] = {
        {"u32", 2000, 4294967295u, 2000, UINT64_MAX},
        {"u64", 2000, 4294967295u, 2000, UINT64_MAX},
        {"2^40", 2026, 7, 2000, uint64_t{1} << 40},
        {"text", 2017, 7, 2017, 7},
        {"missing", 2008, 7, 2008, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t value32 = 0;
        EXPECT_EQ(entry.getUInt32(c.name, &value32, 7).getCode(), c.code32);
        EXPECT_EQ(value32, c.value32);
        uint64_t value64 = 0;
        EXPECT_EQ(entry.getUInt64(c.name, &value64, 7).getCode(), c.code64);
        EXPECT_EQ(value64, c.value64);
    }
}

TEST_F(QDEncryptedEntryTest, MultiStringsAreEncipheredTwice) {
    QDEncryptedEntry entry(kPath, kKeyText, 1);
    QDRegMultiString list;
    list.addItem("first");
    list.addItem("second");
    ASSERT_EQ(entry.setMultiString("List", list).getCode(), 2000u);

    // One stored text: the enciphered text form of the enciphered items.
    QDRegMultiString outer;
    // The outer layer deciphers to the text form of the list, and setText splits it back into the
    // two enciphered items.
    ASSERT_EQ(outer.setText(deciphered(storedText("List"), kKeyText).c_str()).getCode(), 2000u);
    ASSERT_EQ(outer.getItems().size(), 2u);
    EXPECT_EQ(deciphered(outer.getItems().front(), kKeyText), "first");
    EXPECT_EQ(deciphered(outer.getItems().back(), kKeyText), "second");

    QDRegMultiString fallback;
    fallback.addItem("fallback");
    QDRegMultiString read;
    ASSERT_EQ(entry.getMultiString("List", read, fallback).getCode(), 2000u);
    // The full round trip gives back the original items, each marked secure.
    EXPECT_EQ(read, list);
    for (const QDString& item : read.getItems()) {
        EXPECT_TRUE(item.isSecure());
    }
    // An empty list round-trips to an empty list, not to the fallback.
    ASSERT_EQ(entry.setMultiString("Empty", QDRegMultiString()).getCode(), 2000u);
    ASSERT_EQ(entry.getMultiString("Empty", read, fallback).getCode(), 2000u);
    EXPECT_TRUE(read.getItems().empty());
    EXPECT_EQ(entry.getMultiString("Missing", read, fallback).getCode(), 2008u);
    EXPECT_EQ(read, fallback);

    // An outer layer that deciphers to items that do not.
    QDEncryptedEntry other(kPath, "Other key text", 1);
    ASSERT_EQ(other.setString("Mixed", "QUJDRA==\n\n").getCode(), 2000u);
    // The 2022 comes from the item decipher, and read keeps the fallback rather than a partial
    // list.
    EXPECT_EQ(other.getMultiString("Mixed", read, fallback).getCode(), 2022u);
    EXPECT_EQ(read, fallback);
}

TEST_F(QDEncryptedEntryTest, BinaryDataIsStoredAsCipherBytes) {
    QDEncryptedEntry entry(kPath, kKeyText, 1);
    // Holds a zero byte and 0xFF, so the content is taken by its size, not as text.
    const QDMemBlock content("\x00\x01\x02\xFF", 4);
    ASSERT_EQ(entry.setBinary("Blob", content).getCode(), 2000u);
    QDClearEntry clear(kPath, 1);
    QDMemBlock stored;
    ASSERT_EQ(clear.getBinary("Blob", stored, QDMemBlock()).getCode(), 2000u);
    // The 4 content bytes are stored as 36, so the clear entry holds cipher bytes rather than the
    // content.
    EXPECT_EQ(stored.getSize(), 36u);

    const QDMemBlock fallback("\x09", 1);
    QDMemBlock read;
    ASSERT_EQ(entry.getBinary("Blob", read, fallback).getCode(), 2000u);
    EXPECT_EQ(read, content);
    EXPECT_TRUE(read.isSecure());
    EXPECT_EQ(entry.getBinary("Missing", read, fallback).getCode(), 2008u);
    EXPECT_EQ(read, fallback);
    QDEncryptedEntry other(kPath, "Other key text", 1);
    // A wrong key gives 2022 and leaves the fallback.
    EXPECT_EQ(other.getBinary("Blob", read, fallback).getCode(), 2022u);
    EXPECT_EQ(read, fallback);
}

TEST_F(QDEncryptedEntryTest, KeepsTheClearOperations) {
    QDEncryptedEntry entry(kPath, kKeyText, 1);
    ASSERT_EQ(entry.setString("Data", "x").getCode(), 2000u);
    uint32_t type = 99;
    // The call returns 2018 and leaves type at 99.
    EXPECT_EQ(entry.getValueType("Data", &type).getCode(), 2018u);
    EXPECT_EQ(type, 99u);
    // 1001 while the value exists and 1000 after deleteValue below; these are the clear operations
    // working on the stored form.
    EXPECT_EQ(entry.valueExists("Data").getCode(), 1001u);
    // openSubKey returns a clear entry, so the child's value is stored without encipherment.
    std::unique_ptr<QDClearEntry> child(entry.openSubKey("Child"));
    ASSERT_EQ(child->setString("v", "clear").getCode(), 2000u);
    EXPECT_EQ(entry.subKeyExists("Child").getCode(), 1001u);
    ASSERT_EQ(entry.deleteValue("Data").getCode(), 2000u);
    EXPECT_EQ(entry.valueExists("Data").getCode(), 1000u);
}

TEST_F(QDEncryptedEntryTest, WithoutCryptoEveryValueOperationFails) {
    std::unique_ptr<QDEncryptedEntry> entry;
    {
        // The library manager is stopped only while the entry is constructed; making the crypto
        // fails, and the entry keeps a null crypto afterwards.
        kelcrypto::openssl::LibraryMgrTestPeer::ScopedStoppedManager stopped;
        entry.reset(new QDEncryptedEntry(kPath, kKeyText, 1));
    }
    // The failure to make the crypto is reported as an error.
    size_t errors = 0;
    // Exactly one error record is expected, naming the file and the 2021 failure from making the
    // crypto.
    for (const QDLogCapture::Record& record : log_.records()) {
        if (record.level == 3) {
            ++errors;
            EXPECT_EQ(record.message.rfind("Error at , qdencryptedentry.cpp:", 0), 0u) << record.message;
            EXPECT_NE(record.message.find("(2021) \"QDError::ePreconditionFailed\""), std::string::npos);
        }
    }
    EXPECT_EQ(errors, 1u);

    // Each operation stops at QD_CHECK_STATE with 2035, and the result text names the failed
    // check.
    const auto expectBadState = [](const QDResult& result) {
        EXPECT_EQ(result.getCode(), 2035u);
        const std::string text = result.getText();
        EXPECT_EQ(text.rfind("Parameter check \"_crypto != __null\" failed at , qdencryptedentry.cpp:", 0),
                  0u)
            << text;
    };
    QDString text;
    expectBadState(entry->getString("v", text, "default"));
    // Each read below leaves its default in place.
    EXPECT_STREQ(text.c_str(), "default");
    QDRegMultiString list;
    QDRegMultiString fallback;
    fallback.addItem("fallback");
    expectBadState(entry->getMultiString("v", list, fallback));
    EXPECT_EQ(list, fallback);
    uint32_t value32 = 0;
    expectBadState(entry->getUInt32("v", &value32, 3));
    EXPECT_EQ(value32, 3u);
    uint64_t value64 = 0;
    expectBadState(entry->getUInt64("v", &value64, 4));
    EXPECT_EQ(value64, 4u);
    QDMemBlock bytes;
    expectBadState(entry->getBinary("v", bytes, QDMemBlock("\x05", 1)));
    EXPECT_EQ(bytes, QDMemBlock("\x05", 1));
    expectBadState(entry->setString("v", "x"));
    expectBadState(entry->setMultiString("v", list));
    expectBadState(entry->setUInt32("v", 1));
    expectBadState(entry->setUInt64("v", 1));
    expectBadState(entry->setBinary("v", bytes));
    // valueExists needs no crypto and answers 1000, since no write succeeded.
    EXPECT_EQ(entry->valueExists("v").getCode(), 1000u);
}

TEST_F(QDEncryptedEntryTest, CopyValueCopiesOrMovesOneValue) {
    // One value of each kind under kPath, all written with the caller key text.
    QDEncryptedEntry source(kPath, kKeyText, 1);
    QDRegMultiString list;
    list.addItem("a");
    ASSERT_EQ(source.setString("String", "text").getCode(), 2000u);
    ASSERT_EQ(source.setMultiString("Multi", list).getCode(), 2000u);
    ASSERT_EQ(source.setUInt32("Number", 42).getCode(), 2000u);
    ASSERT_EQ(source.setBinary("Binary", QDMemBlock("\x01\x02", 2)).getCode(), 2000u);

    const char* kTarget = "software/vantor/SDK/Copies";
    // Type codes 1 to 4 match the cases of copyValue; each value is copied without removing the
    // source.
    const struct {
        const char* name;
        uint32_t type;
    } kinds[] = {{"String", 1}, {"Multi", 2}, {"Number", 3}, {"Binary", 4}};
    for (const auto& c : kinds) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(
            QDEncryptedEntry::copyValue(kPath, c.name, kTarget, c.name, c.type, kKeyText, 1, false).getCode(),
            2000u);
        EXPECT_EQ(source.valueExists(c.name).getCode(), 1001u);
    }
    QDEncryptedEntry target(kTarget, kKeyText, 1);
    QDString text;
    EXPECT_EQ(target.getString("String", text, "").getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "text");
    QDRegMultiString readList;
    EXPECT_EQ(target.getMultiString("Multi", readList, QDRegMultiString()).getCode(), 2000u);
    EXPECT_EQ(readList, list);
    uint32_t number = 0;
    EXPECT_EQ(target.getUInt32("Number", &number, 0).getCode(), 2000u);
    EXPECT_EQ(number, 42u);
    QDMemBlock bytes;
    EXPECT_EQ(target.getBinary("Binary", bytes, QDMemBlock()).getCode(), 2000u);
    EXPECT_EQ(bytes, QDMemBlock("\x01\x02", 2));

    // A missing source gives 2008.
    EXPECT_EQ(QDEncryptedEntry::copyValue(kPath, "Missing", kTarget, "New", 1, kKeyText, 1, false).getCode(),
              2008u);
    // The target "Number" exists from the loop, so the call gives 2009.
    EXPECT_EQ(
        QDEncryptedEntry::copyValue(kPath, "String", kTarget, "Number", 1, kKeyText, 1, false).getCode(),
        2009u);
    // Type 5 gives 2026 before any write or removal, even though removeSource is true.
    EXPECT_EQ(QDEncryptedEntry::copyValue(kPath, "String", kTarget, "New", 5, kKeyText, 1, true).getCode(),
              2026u);
    EXPECT_EQ(target.valueExists("New").getCode(), 1000u);
    EXPECT_EQ(source.valueExists("String").getCode(), 1001u);

    const QDString before = storedText("String");
    // Path and name are equal ignoring case: the call gives 2000 with nothing written and the
    // source not removed, as the unchanged stored text shows.
    EXPECT_EQ(QDEncryptedEntry::copyValue(kPath, "String", "SOFTWARE/vantor/sdk/authinfo", "STRING", 1,
                                          kKeyText, 1, true)
                  .getCode(),
              2000u);
    EXPECT_EQ(storedText("String"), before);

    // A real move: the target gets the value and the source loses it.
    ASSERT_EQ(QDEncryptedEntry::copyValue(kPath, "String", kTarget, "Moved", 1, kKeyText, 1, true).getCode(),
              2000u);
    EXPECT_EQ(source.valueExists("String").getCode(), 1000u);
    EXPECT_EQ(target.getString("Moved", text, "").getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "text");
}

TEST_F(QDEncryptedEntryTest, CopyValueKeepsTheSourceWhenTheCopyFails) {
    // Written under another key, so the copy's read with kKeyText fails at the decipher.
    QDEncryptedEntry source(kPath, "Another key text", 1);
    ASSERT_EQ(source.setString("Data", "text").getCode(), 2000u);
    const QDResult moved = QDEncryptedEntry::copyValue(kPath, "Data", "software/vantor/SDK/Copies", "Data", 1,
                                                       kKeyText, 1, true);
    // The 2022 is handed up; the source stays, and no target value is written.
    EXPECT_EQ(moved.getCode(), 2022u);
    EXPECT_EQ(source.valueExists("Data").getCode(), 1001u);
    QDClearEntry target("software/vantor/SDK/Copies", 1);
    EXPECT_EQ(target.valueExists("Data").getCode(), 1000u);
}

}  // namespace
