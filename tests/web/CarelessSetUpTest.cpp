// The careless set-ups kesto-web refuses: who may read or change a private file (its mode, its
// access list, the owner), read through symbolic links; a certificate's dates.
#include "web/CarelessSetUp.h"

#include "AccessLists.h"
#include "support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The user the table's cases are judged for. It is passed in explicitly, so the results do not
// depend on who runs the tests.
constexpr uid_t kSelf = 1000;
constexpr uid_t kRootUser = 0;

// One file as its owner, mode and list describe it, with the refusal expected. Nothing is created
// on disk for these cases, so owners such as root need no privileges.
struct AccessCase {
    const char* name;
    uid_t owner;
    mode_t mode;
    std::string list; // libacl's text form; empty: none, as where the folder takes no lists
    std::string said; // in the refusal; empty: no refusal
};

// googletest finds this by the argument's type and prints the name on a failure, in place of the
// bytes of the struct.
void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.name;
}

class PrivateFiles : public testing::TestWithParam<AccessCase> {};

TEST_P(PrivateFiles, AreRefusedWhenAnyoneButTheOwnerMayReadOrChangeThem) {
    const AccessCase& c = GetParam();
    const AccessList list = c.list.empty() ? nullptr : AccessListOf(c.list);
    // A list that does not parse would come out null, which stands for no list at all, and the
    // case would then be judged by its mode alone. This stops a typing error in the table from
    // passing that way.
    ASSERT_TRUE(list || c.list.empty()) << c.list;
    const std::optional<FileAccess> access = FileAccessOf(c.owner, c.mode, list.get());
    ASSERT_TRUE(access);
    const std::string refusal = PrivateFileRefusal("--tls-key", "/etc/key.pem", *access, kSelf);
    if (c.said.empty()) {
        EXPECT_EQ(refusal, "");
        return;
    }
    EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
    EXPECT_TRUE(refusal.starts_with("--tls-key /etc/key.pem ")) << refusal;
    // The chmod advice is expected only where the owner is this user or root. For a file of user
    // 1001 a new mode would not help, since its owner could change it again.
    if (c.owner == kSelf || c.owner == kRootUser) {
        EXPECT_TRUE(refusal.ends_with("let its owner alone read it (chmod 600 /etc/key.pem)"))
            << refusal;
    }
}

// With a list, an entry for a named user or a group gives only what the mask also allows.
// CredentialList(1000) has mask r--, so user 1000 reads and the group, g::---, gets nothing,
// although mode 0440 looks readable by a group. With m::--- the r-- of user 1234 and of the group
// both come to nothing, hence no refusal. Where several may read, the widest is named: 0644 lets
// the group read too, yet the text expected speaks of every user.
const AccessCase kAccessCases[] = {
    {"Mode0600OfItsUser", kSelf, 0600, {}, ""},
    {"Mode0400OfItsUser", kSelf, 0400, {}, ""},
    {"Mode0600OfRoot", kRootUser, 0600, {}, ""},
    {"ExecuteBitsGiveNothingToRead", kSelf, 0711, {}, ""},
    {"ACredentialOfRootWithAnEntryForThisUser", kRootUser, 0440, CredentialList(kSelf), ""},
    {"ACredentialGivenToThisUser", kSelf, 0400, {}, ""}, // where the folder takes no lists
    {"AListWhoseMaskLeavesNothing", kSelf, 0600, "u::rw-,u:1234:r--,g::r--,m::---,o::---", ""},
    {"ReadableByEveryone", kSelf, 0644, {}, "can be read by every user of this machine"},
    {"WritableByEveryone", kSelf, 0602, {}, "can be changed by every user of this machine"},
    {"Mode0666", kSelf, 0666, {}, "can be read and changed by every user of this machine"},
    {"ReadableByItsGroup", kSelf, 0640, {}, "can be read by a group"},
    {"WritableByItsGroup", kSelf, 0620, {}, "can be changed by a group"},
    {"OfAnotherUser", 1001, 0600, {}, "belongs to user 1001, who could change it"},
    {"ACredentialForAnotherUser", kRootUser, 0440, CredentialList(1234),
     "can be read by user 1234 through its access list"},
    {"AListNamingAGroup", kSelf, 0640, "u::rw-,g::---,g:50:r--,m::r--,o::---",
     "can be read by a group"},
    {"AListLettingTheOwningGroupWrite", kSelf, 0620,
     "u::rw-,u:" + std::to_string(kSelf) + ":r--,g::-w-,m::rw-,o::---",
     "can be changed by a group"},
    {"AListLettingEveryoneRead", kRootUser, 0444,
     "u::r--,u:" + std::to_string(kSelf) + ":r--,g::---,m::r--,o::r--",
     "can be read by every user"},
};

// The prefix makes the suite Modes/PrivateFiles, so the plain tests below can use the name
// PrivateFiles without sharing this fixture.
INSTANTIATE_TEST_SUITE_P(Modes, PrivateFiles, testing::ValuesIn(kAccessCases),
                         [](const testing::TestParamInfo<AccessCase>& info) {
                             // googletest accepts only letters, digits and underscores here, and
                             // no name twice.
                             return std::string(info.param.name);
                         });

// Lists the kernel would not keep, which libacl reads from their text all the same.
TEST(PrivateFiles, AnAccessListThatCannotBeReadIsNotTrusted) {
    const char* const lists[] = {
        "u::rw-,g::---",                               // no entry for everyone else
        "u::rw-,u:1234:r--,g::---,o::---",             // a named user without a mask
        "u::rw-,u::r--,g::---,o::---",                 // the owner twice
        "u::rw-,u:5:r--,u:5:rw-,g::---,m::rw-,o::---", // a user named twice
    };
    for (const char* text : lists) {
        const AccessList list = AccessListOf(text);
        // A null list would mean "no list" to FileAccessOf, so the parse has to succeed for the
        // next check to test what it should.
        ASSERT_TRUE(list) << text;
        // Mode 0600 of this user is accepted when there is no list, so an empty result here can
        // come only from the list.
        EXPECT_FALSE(FileAccessOf(kSelf, 0600, list.get())) << text;
    }
}

// Real files: what a path leads to is judged, and the access list systemd's credentials carry
// is read as the kernel keeps it.
TEST(PrivateFiles, AreJudgedAsTheFileThePathLeadsTo) {
    TempDir temp;
    // The mode is set after the file is written, replacing the one it was created with, so the
    // umask of whoever runs the tests has no effect.
    const auto file = [&](const std::string& name, fs::perms mode) {
        const fs::path path = temp.path() / name;
        std::ofstream(path) << "secret\n";
        fs::permissions(path, mode);
        return path;
    };
    const fs::path own = file("own.pem", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path open = file("open.pem", fs::perms::owner_all | fs::perms::others_read);
    // A link's own mode says nothing about its target, so the two links must be judged
    // differently: to-own.pem leads to a 0600 file, to-open.pem to one others can read. The
    // refusal names the path as given, not the target.
    fs::create_symlink(own, temp.path() / "to-own.pem");
    fs::create_symlink(open, temp.path() / "to-open.pem");
    EXPECT_EQ(PrivateFileRefusal("--users", (temp.path() / "to-own.pem").string()), "");
    const std::string link = (temp.path() / "to-open.pem").string();
    EXPECT_EQ(PrivateFileRefusal("--users", link),
              "--users " + link +
                  " can be read by every user of this machine: let its owner "
                  "alone read it (chmod 600 " +
                  link + ")");
    const std::string missing = (temp.path() / "none.pem").string();
    EXPECT_NE(PrivateFileRefusal("--users", missing).find(missing + ": cannot be looked at"),
              std::string::npos);

    // Starts at 0400, as systemd leaves it. The file belongs to whoever runs the test, not to
    // root, so only the list and the mode match a real credential.
    const fs::path credential = file("credential.pem", fs::perms::owner_read);
    ASSERT_TRUE(SetAccessList(credential, CredentialList(::geteuid())))
        << "the test folder takes no access lists";
    struct stat status {};
    ASSERT_EQ(::stat(credential.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0440u) << "the mask shows as the group's bits";
    // Judged by mode alone, 0440 would be refused as readable by a group; acceptance shows that
    // the list was read.
    EXPECT_EQ(PrivateFileRefusal("--tls-key", credential.string()), "");
    // The same list for a different user id. The kernel stores the number whether or not an
    // account has it.
    ASSERT_TRUE(SetAccessList(credential, CredentialList(::geteuid() + 4321)));
    EXPECT_NE(PrivateFileRefusal("--tls-key", credential.string()).find("through its access list"),
              std::string::npos);
}

// Where the file system keeps no access lists, as /proc, the mode alone decides.
TEST(PrivateFiles, AreJudgedByTheirModeWhereTheFileSystemKeepsNoLists) {
    const std::string status = "/proc/self/status"; // this process's own, mode 0444
    // Both checks establish what the test depends on. errno is read straight after the call that
    // set it, before another call can change it.
    ASSERT_FALSE(AccessList(acl_get_file(status.c_str(), ACL_TYPE_ACCESS)));
    ASSERT_EQ(errno, ENOTSUP);
    EXPECT_EQ(PrivateFileRefusal("--users", status),
              "--users " + status +
                  " can be read by every user of this machine: let its owner alone read it "
                  "(chmod 600 " +
                  status + ")");
}

// A fixed moment in UTC, so that the dates written out in the expected texts hold on whatever day
// and in whatever time zone the tests run.
const QDateTime kNow = QDateTime::fromString("2027-01-04T12:00:00Z", Qt::ISODate);

// Days are counted from kNow, negative ones before it: an end of 29 gives 2027-02-02 12:00 UTC.
CertificateDates Valid(const char* subject, qint64 startDays, qint64 endDays) {
    return {QString::fromLatin1(subject), kNow.addDays(startDays), kNow.addDays(endDays)};
}

struct DatesCase {
    const char* name;
    std::vector<CertificateDates> chain;
    std::string refusal; // in it; empty: none
    std::string warning; // in the only warning; empty: none
};

void PrintTo(const DatesCase& c, std::ostream* out) {
    *out << c.name;
}

class CertificateDatesJudged : public testing::TestWithParam<DatesCase> {};

// Refusal and warnings are checked apart, so a case that expects one also proves that the other is
// absent.
TEST_P(CertificateDatesJudged, RefuseACertificateNotValidNowAndWarnBeforeItEnds) {
    const DatesCase& c = GetParam();
    const DatesJudged judged = JudgeCertificateDates("cert.pem", c.chain, kNow);
    if (c.refusal.empty()) {
        EXPECT_EQ(judged.refusal, "");
    } else {
        EXPECT_NE(judged.refusal.find(c.refusal), std::string::npos) << judged.refusal;
    }
    if (c.warning.empty()) {
        // The text after << is evaluated only when the check fails, and then there is a first
        // warning to print.
        EXPECT_TRUE(judged.warnings.empty()) << judged.warnings.front();
    } else {
        // Stops the test here if there is no warning, because front() of an empty vector is
        // undefined.
        ASSERT_EQ(judged.warnings.size(), 1u);
        EXPECT_NE(judged.warnings.front().find(c.warning), std::string::npos)
            << judged.warnings.front();
    }
}

// The limits are tested from both sides: 30 days left is silent and 29 warns, 3600 seconds left
// counts as 0 days, and an end equal to now has already expired. Unreadable dates are refused as
// not valid yet. In a chain each certificate counts, and the text names the one at fault, even
// when the first is good for a year.
const DatesCase kDatesCases[] = {
    {"ValidForAYear", {Valid("web", -10, 365)}, "", ""},
    {"ThirtyDaysLeft", {Valid("web", -10, 30)}, "", ""},
    {"TwentyNineDaysLeft",
     {Valid("web", -10, 29)},
     "",
     "--tls-cert cert.pem (web) expires on 2027-02-02 12:00 UTC, in 29 days: renew it before "
     "then"},
    {"AnHourLeft", {{"web", kNow.addDays(-1), kNow.addSecs(3600)}}, "", "in 0 days"},
    {"Expired",
     {Valid("web", -400, -1)},
     "--tls-cert cert.pem (web) has expired (valid 2025-11-30 12:00 UTC to 2027-01-03 12:00 UTC): "
     "renew it",
     ""},
    {"EndingNow", {{"web", kNow.addDays(-1), kNow}}, "has expired", ""},
    {"NotYetValid",
     {Valid("web", 1, 365)},
     "--tls-cert cert.pem (web) is not valid yet (valid 2027-01-05 12:00 UTC to 2028-01-04 12:00 "
     "UTC): check this machine's clock",
     ""},
    {"DatesThatCannotBeRead", {{"web", QDateTime(), QDateTime()}}, "is not valid yet", ""},
    {"AnExpiredCertificateOfTheChain",
     {Valid("web", -10, 365), Valid("Plant CA", -4000, -2)},
     "(Plant CA) has expired",
     ""},
    {"ACertificateOfTheChainEndingSoon",
     {Valid("web", -10, 365), Valid("Plant CA", -4000, 3)},
     "",
     "(Plant CA) expires on"},
};

INSTANTIATE_TEST_SUITE_P(Dates, CertificateDatesJudged, testing::ValuesIn(kDatesCases),
                         [](const testing::TestParamInfo<DatesCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CertificateDatesJudged, AreReadFromThePemFile) {
    // The fixture's validity lies wholly in the past and is compared as exact moments, so this
    // checks the reading of the file and not the judging of it.
    const std::vector<CertificateDates> chain =
        ReadCertificateDates(KESTO_WEB_FIXTURES "/expired-cert.pem");
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain.front().subject, "localhost");
    EXPECT_EQ(chain.front().effective, QDateTime::fromString("2000-01-01T00:00:00Z", Qt::ISODate));
    EXPECT_EQ(chain.front().expiry, QDateTime::fromString("2001-01-01T00:00:00Z", Qt::ISODate));
    // A PEM file that holds a key and no certificate gives an empty chain.
    EXPECT_TRUE(ReadCertificateDates(KESTO_WEB_FIXTURES "/test-key.pem").empty());
}

} // namespace
