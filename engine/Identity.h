#pragma once
#include <string>

// The identity reply, "maker,model,serial number,version": its comma-separated fields.

// The text between comma number `index` and the next comma; empty when either is missing.
std::string IdentityField(const std::string& identity, int index);

// The instrument in file names: model and serial number joined by an underscore.
std::string DeviceIdOf(const std::string& identity);
