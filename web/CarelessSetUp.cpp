#include "web/CarelessSetUp.h"

#include <QSslCertificate>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr unsigned kReadRight = 04;
constexpr unsigned kWriteRight = 02;
constexpr uid_t kRootUser = 0;

// "read", "changed" or "read and changed", for the rights given; empty for none of those.
std::string WhatMayBeDone(unsigned rights) {
    const bool reads = (rights & kReadRight) != 0;
    const bool writes = (rights & kWriteRight) != 0;
    if (reads && writes)
        return "read and changed";
    if (reads)
        return "read";
    return writes ? "changed" : "";
}

std::string UtcDateText(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")).toStdString();
}

} // namespace

std::string PrivateFileRefusal(const std::string& option, const std::string& path,
                               const FileAccess& access, uid_t self) {
    const std::string named = option + " " + path;
    const std::string fix = ": let its owner alone read it (chmod 600 " + path + ")";
    if (access.owner != self && access.owner != kRootUser)
        return named + " belongs to user " + std::to_string(access.owner) +
               ", who could change it: make it root's or this program's user's (chown)";
    if (const std::string done = WhatMayBeDone(access.others); !done.empty())
        return named + " can be " + done + " by every user of this machine" + fix;
    if (const std::string done = WhatMayBeDone(access.group); !done.empty())
        return named + " can be " + done + " by a group (its mode or access list)" + fix;
    for (const FileAccess::NamedUser& user : access.users) {
        const std::string done = WhatMayBeDone(user.rights);
        if (user.user != self && user.user != access.owner && user.user != kRootUser &&
            !done.empty())
            return named + " can be " + done + " by user " + std::to_string(user.user) +
                   " through its access list" + fix;
    }
    return {};
}

std::string PrivateFileRefusal(const std::string& option, const std::string& path) {
    const FileAccessRead read = ReadFileAccess(path);
    if (!read.access)
        return option + " " + path + ": cannot be looked at: " + read.error;
    return PrivateFileRefusal(option, path, *read.access, ::geteuid());
}

DatesJudged JudgeCertificateDates(const std::string& path,
                                  const std::vector<CertificateDates>& chain,
                                  const QDateTime& now) {
    DatesJudged judged;
    for (const CertificateDates& certificate : chain) {
        const std::string named =
            "--tls-cert " + path + " (" + certificate.subject.toStdString() + ")";
        const std::string dates = " (valid " + UtcDateText(certificate.effective) + " to " +
                                  UtcDateText(certificate.expiry) + ")";
        // A date that cannot be read is as bad as one passed.
        if (!certificate.effective.isValid() || now < certificate.effective) {
            judged.refusal = named + " is not valid yet" + dates +
                             ": check this machine's clock, or serve a certificate valid now";
            return judged;
        }
        if (!certificate.expiry.isValid() || now >= certificate.expiry) {
            judged.refusal = named + " has expired" + dates + ": renew it";
            return judged;
        }
        const qint64 daysLeft = now.secsTo(certificate.expiry) / (24 * 3600);
        if (daysLeft < kCertificateWarningDays)
            judged.warnings.push_back(named + " expires on " + UtcDateText(certificate.expiry) +
                                      ", in " + std::to_string(daysLeft) +
                                      " days: renew it before then");
    }
    return judged;
}

std::vector<CertificateDates> ReadCertificateDates(const std::string& path) {
    std::vector<CertificateDates> chain;
    for (const QSslCertificate& certificate :
         QSslCertificate::fromPath(QString::fromStdString(path), QSsl::Pem)) {
        const QStringList names = certificate.subjectInfo(QSslCertificate::CommonName);
        chain.push_back({names.isEmpty() ? certificate.subjectDisplayName() : names.front(),
                         certificate.effectiveDate(), certificate.expiryDate()});
    }
    return chain;
}

bool SetUpIsCareful(const WebOptions& options) {
    std::vector<std::string> refusals;
    if (options.tlsKey)
        refusals.push_back(PrivateFileRefusal("--tls-key", *options.tlsKey));
    if (options.users)
        refusals.push_back(PrivateFileRefusal("--users", *options.users));
    if (options.tlsCertificate) {
        const DatesJudged dates = JudgeCertificateDates(
            *options.tlsCertificate, ReadCertificateDates(*options.tlsCertificate),
            QDateTime::currentDateTimeUtc());
        for (const std::string& warning : dates.warnings)
            std::fprintf(stderr, "kesto-web: warning: %s\n", warning.c_str());
        refusals.push_back(dates.refusal);
    }
    for (const std::string& refusal : refusals) {
        if (!refusal.empty()) {
            std::fprintf(stderr, "kesto-web: %s\n", refusal.c_str());
            return false;
        }
    }
    return true;
}
