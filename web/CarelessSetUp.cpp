/*
 * Decides whether the files named in the server's options let it start: the TLS key and the users
 * file must be closed to other users, and the certificates must be valid now. The judging
 * functions take the access rights, dates and time as arguments and return text, where an empty
 * refusal means no objection. Thin readers fetch the real values from the system, and
 * SetUpIsCareful joins the two, prints what was found and gives the verdict.
 */
#include "web/CarelessSetUp.h"

#include <QSslCertificate>
#include <cstdio>
#include <unistd.h>

namespace {

// Bits of one octal digit of a file mode, used alike for others, the group and named users.
constexpr unsigned kReadRight = 04;
constexpr unsigned kWriteRight = 02;
constexpr uid_t kRootUser = 0;
constexpr qint64 kSecondsADay = qint64{24} * 3600;

// "read", "changed" or "read and changed", for the rights given; empty for none of those.
std::string WhatMayBeDone(unsigned rights) {
    // Rights of 6 give "read and changed", 4 gives "read" and 2 "changed"; 1, the right to
    // execute, gives an empty text and so no refusal.
    const bool reads = (rights & kReadRight) != 0;
    const bool writes = (rights & kWriteRight) != 0;
    if (reads && writes)
        return "read and changed";
    if (reads)
        return "read";
    return writes ? "changed" : "";
}

std::string UtcDateText(const QDateTime& time) {
    // The time is converted first, so that the quoted 'UTC', which is copied as plain text, is
    // true of the digits before it.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")).toStdString();
}

std::string NamedUserText(uid_t user) {
    return "user " + std::to_string(user) + " through its access list";
}

// "OPTION PATH can be read by WHO: ..." with what to do; empty when `rights` let WHO do nothing.
std::string AccessRefusal(const std::string& option, const std::string& path, unsigned rights,
                          const std::string& who) {
    const std::string done = WhatMayBeDone(rights);
    if (done.empty())
        return {};
    return option + " " + path + " can be " + done + " by " + who +
           ": let its owner alone read it (chmod 600 " + path + ")";
}

// The refusal of the first certificate of a chain not valid at `now`, or the warning of one
// ending soon.
void JudgeCertificate(const std::string& path, const CertificateDates& certificate,
                      const QDateTime& now, DatesJudged& judged) {
    const std::string named = "--tls-cert " + path + " (" + certificate.subject.toStdString() + ")";
    const std::string dates = " (valid " + UtcDateText(certificate.effective) + " to " +
                              UtcDateText(certificate.expiry) + ")";
    // A date that cannot be read is as bad as one passed.
    if (!certificate.effective.isValid() || now < certificate.effective) {
        judged.refusal = named + " is not valid yet" + dates +
                         ": check this machine's clock, or serve a certificate valid now";
    } else if (!certificate.expiry.isValid() || now >= certificate.expiry) {
        // The moment of expiry already counts as expired, while the effective moment above already
        // counts as valid.
        judged.refusal = named + " has expired" + dates + ": renew it";
    } else if (const qint64 daysLeft = now.secsTo(certificate.expiry) / kSecondsADay;
               daysLeft < kCertificateWarningDays) {
        // Reached only with a valid expiry later than now, so the days left are never negative.
        // They are whole days rounded down: 36 hours left reads "in 1 days", and 5 hours "in 0
        // days".
        judged.warnings.push_back(named + " expires on " + UtcDateText(certificate.expiry) +
                                  ", in " + std::to_string(daysLeft) +
                                  " days: renew it before then");
    }
}

} // namespace

std::string PrivateFileRefusal(const std::string& option, const std::string& path,
                               const FileAccess& access, uid_t self) {
    // Ownership comes before the mode, since an owner can change the mode at will and the rights
    // found now would prove nothing. Root is accepted as owner because it can reach the file
    // anyway.
    if (access.owner != self && access.owner != kRootUser)
        return option + " " + path + " belongs to user " + std::to_string(access.owner) +
               ", who could change it: make it root's or this program's user's (chown)";
    // The widest circle is judged first and the first finding returned, so a file open to
    // everybody is reported as that and not by its group.
    if (std::string refusal =
            AccessRefusal(option, path, access.others, "every user of this machine");
        !refusal.empty())
        return refusal;
    if (std::string refusal =
            AccessRefusal(option, path, access.group, "a group (its mode or access list)");
        !refusal.empty())
        return refusal;
    for (const FileAccess::NamedUser& user : access.users) {
        // Entries for this program's user, the owner and root are passed over, as those may have
        // access. With the program running as user 1000, an entry giving user 1001 rights of 4 is
        // refused as "can be read by user 1001 through its access list".
        if (user.user == self || user.user == access.owner || user.user == kRootUser)
            continue;
        if (std::string refusal =
                AccessRefusal(option, path, user.rights, NamedUserText(user.user));
            !refusal.empty())
            return refusal;
    }
    return {};
}

std::string PrivateFileRefusal(const std::string& option, const std::string& path) {
    const FileAccessRead read = ReadFileAccess(path);
    // Access that cannot be determined counts as a refusal, with the reason the system gave.
    if (!read.access)
        return option + " " + path + ": cannot be looked at: " + read.error;
    // The effective user is the one whose rights count when this process opens files.
    return PrivateFileRefusal(option, path, *read.access, ::geteuid());
}

DatesJudged JudgeCertificateDates(const std::string& path,
                                  const std::vector<CertificateDates>& chain,
                                  const QDateTime& now) {
    DatesJudged judged;
    // Stops at the first certificate refused, but keeps warnings already gathered: one ending soon
    // followed by one expired yields both a warning and a refusal.
    for (const CertificateDates& certificate : chain) {
        JudgeCertificate(path, certificate, now, judged);
        if (!judged.refusal.empty())
            break;
    }
    return judged;
}

std::vector<CertificateDates> ReadCertificateDates(const std::string& path) {
    std::vector<CertificateDates> chain;
    for (const QSslCertificate& certificate :
         QSslCertificate::fromPath(QString::fromStdString(path), QSsl::Pem)) {
        // A subject can have several common names or none; the first is taken, or else the display
        // name, so that messages can say which certificate of the chain is meant.
        const QStringList names = certificate.subjectInfo(QSslCertificate::CommonName);
        chain.push_back({names.isEmpty() ? certificate.subjectDisplayName() : names.front(),
                         certificate.effectiveDate(), certificate.expiryDate()});
    }
    return chain;
}

// Options that were not given are not checked, so with none of the three the answer is true.
bool SetUpIsCareful(const WebOptions& options) {
    std::vector<std::string> refusals;
    if (options.tlsKey)
        refusals.push_back(PrivateFileRefusal("--tls-key", *options.tlsKey));
    if (options.users)
        refusals.push_back(PrivateFileRefusal("--users", *options.users));
    if (options.tlsCertificate) {
        // The clock is read once, so the whole chain is judged at the same moment.
        const DatesJudged dates = JudgeCertificateDates(
            *options.tlsCertificate, ReadCertificateDates(*options.tlsCertificate),
            QDateTime::currentDateTimeUtc());
        // Warnings are printed even when a refusal follows, and do not by themselves stop the
        // start.
        for (const std::string& warning : dates.warnings)
            std::fprintf(stderr, "kesto-web: warning: %s\n", warning.c_str());
        refusals.push_back(dates.refusal);
    }
    // Passed checks left empty strings here. Only the first real refusal is printed, in the order
    // key, users, certificate; a second one shows up once the first is mended.
    for (const std::string& refusal : refusals) {
        if (!refusal.empty()) {
            std::fprintf(stderr, "kesto-web: %s\n", refusal.c_str());
            return false;
        }
    }
    return true;
}
