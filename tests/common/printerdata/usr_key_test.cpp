// The printer's identity and the user's key: MD5 against RFC 1321, identities
// made, written once and kept, the key named after them, and the plain value
// reads and writes under it.
#include "cddd_testbed.h"

#include "md5.h"
#include "usr_key.h"

#include <cstring>
#include <string>

using mrltest::kPoison;

namespace {

// Checks the MD5 routines against known digests, then the identity kept in a printer's PRNID value
// and the HKEY_CURRENT_USER key named after it. Hex and Md5 turn digests into text that can be
// compared and printed. StoreId and StoredId reach the PRNID value through the spooler calls
// directly, so the tests see what the identity and user-data functions leave behind without
// relying on those functions. A printer has to be installed first, and it needs an identity before
// a value can be read back under its key.
std::string Hex(const BYTE* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) s += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return s;
}

// Feeds the message in a single append, the plain case that the split test is measured against. An
// empty message still goes through init, an append of zero bytes and finish.
std::string Md5(const std::string& message) {
    md5_state state;
    md5_init(&state);
    md5_append(&state, (const BYTE*)message.data(), (DWORD)message.size());
    BYTE digest[MD5_DIGEST_BYTES];
    md5_finish(&state, digest);
    return Hex(digest, sizeof digest);
}

TEST(Md5Test, TheTestSuiteOfRfc1321) {
    struct Case {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The messages run from 0 to 80 bytes. The 62-byte one fits a 64-byte block but leaves no room
    // there for the padding and length, and the 80-byte one spans two blocks by itself.
    for (const Case& c : cases) EXPECT_EQ(Md5(c.message), c.digest) << '"' << c.message << '"';
}

// The same digest whatever pieces the message comes in: every split of a
// message that crosses a block boundary, and lengths around the padding edge.
TEST(Md5Test, PiecesAndPaddingEdges) {
    std::string message = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    // Both ends count: splits 0 and 80 make one append empty. Splits 1 to 63 leave a partial block
    // that the second append has to complete, and split 64 ends the first append exactly on a
    // block boundary.
    for (size_t split = 0; split <= message.size(); ++split) {
        md5_state state;
        md5_init(&state);
        md5_append(&state, (const BYTE*)message.data(), (DWORD)split);
        md5_append(&state, (const BYTE*)message.data() + split, (DWORD)(message.size() - split));
        BYTE digest[MD5_DIGEST_BYTES];
        md5_finish(&state, digest);
        ASSERT_EQ(Hex(digest, 16), "57edf4a22be3c955ac49da2e2107b67a") << "split at " << split;
    }
    // 55 bytes fit the length into their block, 56 need another one.
    EXPECT_EQ(Md5(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    // Padding adds one marker byte and an 8-byte length: 55 + 1 + 8 is exactly 64, while 56 + 1 +
    // 8 is 65 and spills over.
    EXPECT_EQ(Md5(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    // A message that fills its block exactly is followed by a block of padding alone.
    EXPECT_EQ(Md5(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

class UserKeyTest : public cdddtest::PrinterModelTest {
protected:
    void SetUp() override {
        PrinterModelTest::SetUp();
        StartDriver();
    }
    // The name is a parameter because a test with two printers needs two names.
    HANDLE Color(const char16_t* name = u"MRL Key Printer") {
        mrltest::TestPrinter p = ModelPrinter(MRLTEST_COLOR_MODEL, {});
        p.name = name;
        return Install(p);
    }
    // An empty result stands for any failed read, not just a missing value. A test that injects
    // read failures must therefore have used them up or cleared them before it calls this.
    static std::vector<BYTE> StoredId(HANDLE printer) {
        BYTE value[32];
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(printer, (LPWSTR)u"PRNID", &type, value, sizeof value, &needed) != ERROR_SUCCESS)
            return {};
        return std::vector<BYTE>(value, value + needed);
    }
    // The assertion returns from this helper only, so a failed store is reported but the calling
    // test carries on.
    static void StoreId(HANDLE printer, const std::vector<BYTE>& id) {
        ASSERT_EQ(SetPrinterDataW(printer, (LPWSTR)u"PRNID", REG_BINARY, (LPBYTE)id.data(), (DWORD)id.size()),
                  (DWORD)ERROR_SUCCESS);
    }
    // Sixteen consecutive bytes, so each position shows in the key name. Counting(0xF0) ends at
    // 0xFF without wrapping.
    static std::vector<BYTE> Counting(BYTE from) {
        std::vector<BYTE> id(16);
        for (int i = 0; i < 16; ++i) id[i] = (BYTE)(from + i);
        return id;
    }
};

// Ends in a backslash so that the 32 hex digits of the identity can be appended directly.
constexpr char16_t kColorPrefix[] = u"Software\\Vesk Quelm\\VQ Printer Driver Data\\MRLCMFP\\";

TEST_F(UserKeyTest, AnIdentityIsWrittenOnceAndKept) {
    HANDLE printer = Color();
    ASSERT_NE(printer, nullptr);
    BYTE id[PRNID_BYTES];
    memset(id, 0xCC, sizeof id);
    EXPECT_EQ(getPRNID(printer, id), 0) << "a new printer has none";

    BYTE made[PRNID_BYTES];
    ASSERT_EQ(CrUsrReg_VqzCreatePRNID(printer, made), 1);
    EXPECT_TRUE(StoredId(printer).empty()) << "making an identity stores nothing";
    ASSERT_EQ(setPRNID(printer, made), 1);
    EXPECT_EQ(StoredId(printer), std::vector<BYTE>(made, made + 16));

    BYTE other[PRNID_BYTES];
    ASSERT_EQ(CrUsrReg_VqzCreatePRNID(printer, other), 1);
    EXPECT_NE(memcmp(made, other, 16), 0) << "each identity is new";
    EXPECT_EQ(setPRNID(printer, other), 1) << "an identity present answers 1";
    EXPECT_EQ(StoredId(printer), std::vector<BYTE>(made, made + 16)) << "and is never replaced";
    ASSERT_EQ(getPRNID(printer, id), 1);
    EXPECT_EQ(memcmp(id, made, 16), 0);

    // A value of another length is no identity: not read, and replaced.
    StoreId(printer, {1, 2, 3, 4});
    EXPECT_EQ(getPRNID(printer, id), 0);
    ASSERT_EQ(setPRNID(printer, other), 1);
    EXPECT_EQ(StoredId(printer), std::vector<BYTE>(other, other + 16));

    // A value that cannot be looked at may be an identity: it is kept.
    plat_InjectFailure("GetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, 1);
    // The single injected failure is spent on the look at the present value. StoredId on the next
    // line goes through the same GetPrinterDataW and would come back empty if the fault were still
    // armed.
    EXPECT_EQ(setPRNID(printer, made), 0);
    EXPECT_EQ(StoredId(printer), std::vector<BYTE>(other, other + 16)) << "not replaced after a failed read";
    // Two failures are armed, and the faults are cleared before StoredId, so the check reads the
    // real value however many of them were used.
    plat_InjectFailure("GetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, 2);
    EXPECT_EQ(EnsurePRNID(printer, printer, 1, id), 0) << "no identity read, none made over it";
    plat_ClearFaults();
    EXPECT_EQ(StoredId(printer), std::vector<BYTE>(other, other + 16));

    // SystemFunction036 is the exported name of RtlGenRandom, the source of the random bytes.
    plat_InjectFailure("SystemFunction036", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(CrUsrReg_VqzCreatePRNID(printer, made), 0) << "no random bytes, no identity";
    EXPECT_EQ(CrUsrReg_VqzCreatePRNID(printer, nullptr), 0);
    EXPECT_EQ(CrUsrReg_VqzCreatePRNID(nullptr, made), 0);
}

// Made in the same second from names that agree in their first half, two
// identities would be the same but for the random bytes.
TEST_F(UserKeyTest, TwinPrintersMadeInTheSameSecondGetTheirOwnIdentities) {
    SYSTEMTIME at = {2024, 5, 0, 17, 9, 30, 0, 0};
    // The clock is fixed before either identity is made. With a running clock the two could differ
    // by time alone, and the test would say nothing about the random bytes.
    plat_SetLocalTime(&at);
    HANDLE a = Color(u"MRL Twin A"), b = Color(u"MRL Twin B");
    ASSERT_TRUE(a && b);
    BYTE idA[PRNID_BYTES], idB[PRNID_BYTES];
    ASSERT_EQ(CrUsrReg_VqzCreatePRNID(a, idA), 1);
    ASSERT_EQ(CrUsrReg_VqzCreatePRNID(b, idB), 1);
    EXPECT_NE(memcmp(idA, idB, 16), 0);
}

TEST_F(UserKeyTest, TheKeyIsThePrefixAndTheIdentityInUpperCaseHex) {
    HANDLE printer = Color();
    ASSERT_NE(printer, nullptr);
    StoreId(printer, Counting(0x00)); // as an older driver may have made it: kept as it is
    const DWORD data = 0x12345678;
    ASSERT_EQ(SaveCurrentUserData(printer, &data, 4, REG_DWORD, nullptr, u"Probe"), 1);
    // The same value name is written twice, once in the identity's own key and once in a subkey of
    // it. The loop below opens both.
    ASSERT_EQ(SaveCurrentUserData(printer, &data, 4, REG_DWORD, u"Favorite", u"Probe"), 1);
    EXPECT_EQ(StoredId(printer), Counting(0x00));

    // The path is built by hand and read with plain registry calls. Reading back with
    // LoadCurrentUserData would pass even if saving and loading shared a wrong key name.
    for (const char16_t* sub : {u"", u"\\Favorite"}) {
        std::u16string path = std::u16string(kColorPrefix) + u"000102030405060708090A0B0C0D0E0F" + sub;
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
            << mrltest::Utf8(path.c_str());
        DWORD value = 0, size = 4, type = 0;
        EXPECT_EQ(RegQueryValueExW(key, u"Probe", nullptr, &type, (LPBYTE)&value, &size), ERROR_SUCCESS);
        EXPECT_EQ(value, data);
        RegCloseKey(key);
    }

    HKEY key = (HKEY)(DWORD_PTR)kPoison;
    // These bytes all have the top bit set, which a hex conversion through a signed type would get
    // wrong although 0x00 to 0x0F came out right.
    StoreId(printer, Counting(0xF0));
    ASSERT_EQ(OpenCurrentUser(printer, u"Stamps\\Others", &key), 1);
    RegCloseKey(key);
    std::u16string high = std::u16string(kColorPrefix) + u"F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF\\Stamps\\Others";
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, high.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(UserKeyTest, WritingMakesTheIdentityReadingNever) {
    HANDLE printer = Color();
    ASSERT_NE(printer, nullptr);
    BYTE buffer[8];
    DWORD size = sizeof buffer;
    // Not stored is the expected answer here, not a failure: callers can tell a value never
    // written from a key that cannot be named.
    EXPECT_EQ(LoadCurrentUserData(printer, buffer, &size, nullptr, nullptr, u"Probe"), USR_DATA_NOT_STORED);
    EXPECT_TRUE(StoredId(printer).empty()) << "a read makes no identity";

    const DWORD data = 7;
    ASSERT_EQ(SaveCurrentUserData(printer, &data, 4, REG_DWORD, nullptr, u"Probe"), 1);
    std::vector<BYTE> id = StoredId(printer);
    EXPECT_EQ(id.size(), 16u) << "a write does";
    // The second write has to find the identity made by the first. A new one would move the user's
    // data to another key.
    ASSERT_EQ(SaveCurrentUserData(printer, &data, 4, REG_DWORD, nullptr, u"Probe"), 1);
    EXPECT_EQ(StoredId(printer), id);

    // Without the right to write printer data no identity can be made.
    HANDLE user = nullptr;
    mrltest::TestPrinter other = ModelPrinter(MRLTEST_COLOR_MODEL, {});
    other.name = u"MRL Other Printer";
    ASSERT_NE(Install(other), nullptr);
    // Opened with null defaults, this handle lacks that right, unlike the one from Install. The
    // printer has no identity yet, so OpenCurrentUser would have to store one.
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"MRL Other Printer", &user, nullptr));
    HKEY key = (HKEY)(DWORD_PTR)kPoison;
    EXPECT_EQ(OpenCurrentUser(user, nullptr, &key), 0);
    // The poisoned handle has to be overwritten with null on failure, so a caller never closes a
    // stray value.
    EXPECT_EQ(key, nullptr);
    ClosePrinter(user);
}

TEST_F(UserKeyTest, LoadResults) {
    HANDLE printer = Color();
    ASSERT_NE(printer, nullptr);
    BYTE buffer[12];
    // Refills the buffer before each call so that untouched bytes show as 0xEE. The size written
    // back is dropped, which is why the successful read below makes its own call.
    auto load = [&](const char16_t* value, DWORD capacity, DWORD* type = nullptr) {
        memset(buffer, 0xEE, sizeof buffer);
        DWORD size = capacity;
        return LoadCurrentUserData(printer, buffer, &size, type, nullptr, value);
    };
    EXPECT_EQ(load(u"Probe", 8), USR_DATA_NOT_STORED) << "no identity";
    // From here each step removes one reason for the missing value: first the identity, then the
    // key, then the value itself.
    StoreId(printer, Counting(0x40));
    EXPECT_EQ(load(u"Probe", 8), USR_DATA_NOT_STORED) << "no key";
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(SaveCurrentUserData(printer, eight, 8, REG_BINARY, nullptr, u"Other"), 1);
    EXPECT_EQ(load(u"Probe", 8), USR_DATA_NOT_STORED) << "no value";
    ASSERT_EQ(SaveCurrentUserData(printer, eight, 8, REG_BINARY, nullptr, u"Probe"), 1);

    // One byte less than the 8 stored is refused whole, with no partial copy.
    EXPECT_EQ(load(u"Probe", 7), USR_DATA_TOO_LARGE);
    for (BYTE b : buffer) ASSERT_EQ(b, 0xEE) << "nothing read";
    DWORD type = kPoison, size = 12;
    memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(LoadCurrentUserData(printer, buffer, &size, &type, nullptr, u"Probe"), USR_DATA_READ);
    // The size goes in as the capacity, 12, and comes out as the stored length, 8. Byte 8 of the
    // buffer keeps its fill.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    EXPECT_EQ(memcmp(buffer, eight, 8), 0);
    EXPECT_EQ(buffer[8], 0xEE);

    // A description without a per-user key prefix, and a printer without one at all.
    HANDLE values = Install(ModelPrinter(u"DDMAVAL.DDD", {cdddtest::Fixture("DDMAVAL.DDD")}));
    HANDLE bare = InstallModel(u"");
    ASSERT_TRUE(values && bare);
    // With an identity in place, the failure can only come from the missing prefix.
    StoreId(values, Counting(0x40));
    size = 8;
    EXPECT_EQ(LoadCurrentUserData(values, buffer, &size, nullptr, nullptr, u"Probe"), USR_DATA_FAILED);
    EXPECT_EQ(LoadCurrentUserData(bare, buffer, &size, nullptr, nullptr, u"Probe"), USR_DATA_FAILED);
    EXPECT_EQ(SaveCurrentUserData(values, eight, 8, REG_BINARY, nullptr, u"Probe"), 0);
}

} // namespace
