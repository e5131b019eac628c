// Base64 of RFC 4648, with padding: the form in which JSON and CSV records
// carry the bytes of a name that is not valid UTF-8.
#ifndef ENTROPY_SCAN_BASE64_H
#define ENTROPY_SCAN_BASE64_H

#include <string>
#include <string_view>

std::string base64(std::string_view bytes);

#endif
