/*
 * Turns access list text into libacl lists and puts them on files; text that does not parse never
 * reaches the file system.
 */
#include "AccessLists.h"

std::string CredentialList(uid_t service) {
    return "u::r--,u:" + std::to_string(service) + ":r--,g::---,m::r--,o::---";
}

AccessList AccessListOf(const std::string& text) {
    return AccessList(acl_from_text(text.c_str()));
}

bool SetAccessList(const std::string& path, const std::string& text) {
    const AccessList list = AccessListOf(text);
    return list && acl_set_file(path.c_str(), ACL_TYPE_ACCESS, list.get()) == 0;
}
