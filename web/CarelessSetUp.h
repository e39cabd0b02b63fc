#pragma once
#include "web/FileAccess.h"
#include "web/WebOptions.h"

#include <QDateTime>
#include <QString>
#include <string>
#include <vector>

// What kesto-web refuses to start with, before anything is opened or listened on: a private
// key or users file that someone but its owner could read or change, and a certificate that is
// not valid now. Each refusal is one line naming the file and saying what to do.
//
// The users file is refused readable by its group too: its hashes let whoever reads them guess
// passwords at their own pace, past the slowing of logins; `kesto-web user add` writes it 0600,
// and a service is handed root's file through systemd's LoadCredential= without any group.

// Why someone but the file's owner and `self` (the program's user) may read or change it, in
// one line naming it by `option` and `path`; empty when no one may. The owner must be `self` or
// root: any other could change the file, or its mode.
std::string PrivateFileRefusal(const std::string& option, const std::string& path,
                               const FileAccess& access, uid_t self);
// The same of the file as it is now (one that cannot be looked at is refused).
std::string PrivateFileRefusal(const std::string& option, const std::string& path);

struct CertificateDates {
    QString subject; // as people know it: its common name
    QDateTime effective, expiry;
};

struct DatesJudged {
    std::string refusal;               // a certificate of the chain not valid at the time judged
    std::vector<std::string> warnings; // each that ends within kCertificateWarningDays
};

inline constexpr int kCertificateWarningDays = 30;

// The dates of the certificates in `path` (the chain after the first), at `now`.
DatesJudged JudgeCertificateDates(const std::string& path,
                                  const std::vector<CertificateDates>& chain, const QDateTime& now);
// The certificates of a PEM file; none when it holds none (its loading says so).
std::vector<CertificateDates> ReadCertificateDates(const std::string& path);

// Judges the files `options` name, saying on standard error what it refuses (false) and what
// it warns of.
bool SetUpIsCareful(const WebOptions& options);
