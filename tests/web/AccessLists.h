#pragma once
#include "web/FileAccess.h"

#include <string>

// The access lists of the tests, in libacl's text form, as setfacl takes them:
// "u::rw-,u:1000:r--,g::---,m::r--,o::---".

// What systemd's LoadCredential= makes of a file for a service of user `service`: root's, 0400,
// an entry letting the service read it (which stat shows as 0440, the mask in the group bits).
std::string CredentialList(uid_t service);

// The list `text` reads as; null when it is not one libacl reads.
AccessList AccessListOf(const std::string& text);

// Gives the file at `path` the access list `text`, as setfacl would; false when it cannot.
bool SetAccessList(const std::string& path, const std::string& text);
