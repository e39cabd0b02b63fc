/*
 * Cuts identity fields by counting commas; a field needs a comma after it, so "A,B,C,D" gives "C"
 * for index 2 but nothing for index 3.
 */
#include "engine/Identity.h"

std::string IdentityField(const std::string& identity, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = identity.find(',', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    const std::size_t end = identity.find(',', start);
    return end == std::string::npos ? std::string() : identity.substr(start, end - start);
}

std::string DeviceIdOf(const std::string& identity) {
    return IdentityField(identity, 1) + "_" + IdentityField(identity, 2);
}
